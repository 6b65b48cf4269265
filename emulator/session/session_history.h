// The states the user went through, for undo and redo. A state is what a
// save would write (the scene's bytes with every instance's block), which
// instance each block belongs to, and the point counts a scene file does not
// carry. The session captures and restores states (session.h); this record
// keeps them: the steps behind the user and those undone ahead of them, each
// named for what was done, within a number of steps and a byte budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emu {

struct MasterInstance;

// What a press, moves and release in the editor panel are named as a step:
// of what they do, only the lists' drags are kept with the scene.
constexpr char kPanelDragStep[] = "Drag in the lists";

struct HistoryState {
    std::string scene;                            // the scene's bytes, in the form it was read in
    std::vector<uint64_t> instances;              // per module block, in file order: its instance's key
    std::vector<std::pair<uint32_t, int>> points; // per item: ID and point count
    size_t bytes() const;
    bool operator==(const HistoryState &other) const;
};

using SharedState = std::shared_ptr<const HistoryState>;

class SessionHistory {
  public:
    // At most this many steps are kept, and no more than fit the byte
    // budget; the oldest go first, and the last one stays whatever its size.
    static constexpr size_t kMaxSteps = 1000;
    static constexpr size_t kMaxBytes = size_t{256} * 1024 * 1024;
    void setLimits(size_t steps, size_t bytes);

    // What an undo or a redo would undo or redo; empty when there is none.
    const std::string &undoLabel() const;
    const std::string &redoLabel() const;
    bool canUndo() const { return !past_.empty(); }
    bool canRedo() const { return !future_.empty(); }
    size_t steps() const { return past_.size() + future_.size(); }
    size_t bytes() const { return bytes_; }

    // The key of each living instance, given in any order: a new one for an
    // instance not seen before; instances no longer living are forgotten.
    std::vector<uint64_t> keysOf(const std::vector<const MasterInstance *> &living);
    // The instance that had the key when keys were last given, or null;
    // after a restore the living instances have the keys of its state.
    MasterInstance *instanceWithKey(uint64_t key) const;
    void setKeys(const std::vector<MasterInstance *> &living, const std::vector<uint64_t> &keys);

    // A step is begun before a change with the state before it, and ended
    // after it with the state then: a step that changed nothing is no step,
    // and one that did drops the steps undone before it.
    bool stepOpen() const { return open_.has_value(); }
    void begin(SharedState before, std::string label);
    void end(SharedState after);
    // Undo takes the last step's state and keeps `live` to redo it; redo the
    // reverse. `take` answers false to leave everything as it was (the state
    // could not be restored).
    template <typename Take> bool undo(const SharedState &live, Take take) { return move(past_, future_, live, take); }
    template <typename Take> bool redo(const SharedState &live, Take take) { return move(future_, past_, live, take); }

    // The state as last captured or restored, and the Session::changes()
    // count then: while the count stands, the state is that one.
    SharedState live;
    uint64_t liveChanges = 0;
    // The state the scene file holds (as loaded or last saved); null when
    // not known.
    SharedState saved;
    // The live state is the saved one.
    bool atSaved() const { return saved != nullptr && live != nullptr && (saved == live || *saved == *live); }

    void clear();

  private:
    struct Step {
        SharedState state; // the state before the step (in past_) or after it (in future_)
        std::string label;
    };
    template <typename Take>
    bool move(std::deque<Step> &from, std::deque<Step> &to, const SharedState &now, Take take) {
        if (open_) end(now);
        if (from.empty()) return false;
        Step step = from.back();
        if (!take(step.state)) return false;
        from.pop_back();
        bytes_ -= step.state->bytes();
        push(to, Step{now, step.label});
        live = step.state;
        return true;
    }
    void push(std::deque<Step> &to, Step step);
    void trim();

    std::deque<Step> past_;   // oldest first; the back is the next undo
    std::deque<Step> future_; // the back is the next redo
    std::optional<Step> open_;
    size_t bytes_ = 0;
    size_t maxSteps_ = kMaxSteps;
    size_t maxBytes_ = kMaxBytes;
    std::vector<std::pair<const MasterInstance *, uint64_t>> keys_;
    uint64_t nextKey_ = 1;
};

} // namespace emu
