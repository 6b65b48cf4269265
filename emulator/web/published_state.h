// The state the pages read, as the session thread last published it: the
// JSON text of each of its parts and of each item, each with the version at
// which it last changed. A page reads the whole state once and from then on
// only what changed after the version it holds, so that a click in a scene
// of 50,000 items sends the click's changes, not the scene. Written by the
// session thread, read by the HTTP threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

// One top-level field of the state, its value as JSON text. A large part
// (the Picker pane's buttons) is handed over as the same shared text for as
// long as it is unchanged: it is then neither copied nor compared again.
struct StatePart {
    StatePart(std::string name, std::string text)
        : name(std::move(name)), text(std::make_shared<const std::string>(std::move(text))) {}
    StatePart(std::string name, std::shared_ptr<const std::string> text)
        : name(std::move(name)), text(std::move(text)) {}
    std::string name;
    std::shared_ptr<const std::string> text;
};

// The items in scene order as JSON texts, and which of them the session
// thread found changed since it last handed them over (every index when
// their number changed).
struct ItemTexts {
    const std::vector<std::string> &texts;
    const std::vector<size_t> &changed;
};

class PublishedState {
  public:
    // The state now: `parts` with the same names in the same order every
    // time; `items` null when no item changed. Moves the version on when
    // anything differs from what was published, and answers whether it did.
    bool publish(std::vector<StatePart> parts, const ItemTexts *items);

    uint64_t version() const;
    // {"version": N, every part, "items": [...]}; built once per version.
    std::shared_ptr<const std::string> whole() const;
    // {"version": N, "since": S, the parts changed after S, and the items:
    // "items" whole when their number changed after S, else "itemChanges":
    // [{"index": I, "item": {...}}] for each item changed after S}. A
    // version this state never had (later than now) gets the whole state.
    // `version` is set to N.
    std::string changesSince(uint64_t since, uint64_t &version) const;

    // Waits until the version differs from `seen`, the timeout passes or the
    // state ended; answers the version then.
    uint64_t waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const;
    // No more versions: every waiter wakes.
    void end();
    bool ended() const;

  private:
    struct Part {
        std::string name;
        std::shared_ptr<const std::string> text;
        uint64_t changed = 0; // the version that brought this text
    };

    std::string wholeLocked() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Part> parts_;
    std::vector<std::string> items_;
    std::vector<uint64_t> itemChanged_;
    uint64_t itemsCounted_ = 0; // the version at which the number of items last changed
    uint64_t version_ = 0;
    bool ended_ = false;
    mutable std::shared_ptr<const std::string> whole_;
    mutable uint64_t wholeVersion_ = 0;
};

} // namespace emu
