// Controls found by label, in panel order.
#include "session/control_lookup.h"

#include <vector>

#include "files/quoted_text.h"
#include "ui/panel_surface.h"

namespace emu {

Control *findControl(Panel &panel, const ControlRef &ref, std::string &reason) {
    std::vector<Control *> matches;
    for (const std::unique_ptr<Control> &control : panel.state.controls)
        if (control->label == ref.label) matches.push_back(control.get());
    if (matches.empty()) {
        reason = "the panel has no control labelled " + quotedText(ref.label);
        return nullptr;
    }
    if (ref.index == 0 && matches.size() > 1) {
        std::string count = std::to_string(matches.size());
        reason = count + " controls are labelled " + quotedText(ref.label) + ": name one as " +
                 quotedText(ref.label + "#1") + " to " + quotedText(ref.label + "#" + count);
        return nullptr;
    }
    size_t index = ref.index == 0 ? 1 : static_cast<size_t>(ref.index);
    if (index > matches.size()) {
        reason = "only " + std::to_string(matches.size()) + " controls are labelled " + quotedText(ref.label);
        return nullptr;
    }
    return matches[index - 1];
}

} // namespace emu
