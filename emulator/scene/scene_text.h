// The text of a scene segment: a view into the bytes the scene was read
// from, for as long as nothing changes it, or a string of its own. A
// scene's unedited lines are by far most of it, and a view costs no memory
// beyond what holds the file's bytes already; the first change copies.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace emu {

class SceneText {
  public:
    SceneText() = default;
    SceneText(std::string text) : owned_(std::move(text)) {}
    SceneText(const char *text) : owned_(text) {}
    // `bytes` lie in what `keeper` holds.
    SceneText(std::shared_ptr<const void> keeper, std::string_view bytes) : keeper_(std::move(keeper)), view_(bytes) {}

    std::string_view view() const { return keeper_ != nullptr ? view_ : std::string_view(owned_); }
    operator std::string_view() const { return view(); }
    size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }
    char back() const { return view().back(); }
    // What holds the viewed bytes; null for a string of its own.
    const std::shared_ptr<const void> &keeper() const { return keeper_; }

    // Part of the text: a view into the same bytes for a view.
    SceneText substr(size_t at, size_t length = std::string_view::npos) const {
        if (keeper_ != nullptr) return SceneText(keeper_, view_.substr(at, length));
        return SceneText(owned_.substr(at, length));
    }

    // The text to change, copied into a string of its own first.
    std::string &edit() {
        if (keeper_ != nullptr) {
            owned_.assign(view_);
            keeper_.reset();
            view_ = {};
        }
        return owned_;
    }
    SceneText &operator+=(std::string_view more) {
        edit() += more;
        return *this;
    }
    void replace(size_t at, size_t length, std::string_view with) { edit().replace(at, length, with); }

    friend bool operator==(const SceneText &a, std::string_view b) { return a.view() == b; }

  private:
    std::string owned_;
    std::shared_ptr<const void> keeper_;
    std::string_view view_;
};

} // namespace emu
