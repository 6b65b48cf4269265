// Controls found by label, in panel order.
#include "session/control_lookup.h"

#include <vector>

#include "ui/panel_surface.h"

namespace emu {

Control *findControl(Panel &panel, const ControlRef &ref, std::string &reason) {
    std::vector<Control *> matches;
    for (const std::unique_ptr<Control> &control : panel.state.controls)
        if (control->label == ref.label) matches.push_back(control.get());
    if (matches.empty()) {
        reason = "the panel has no control labelled \"" + ref.label + "\"";
        return nullptr;
    }
    if (ref.index == 0 && matches.size() > 1) {
        reason = std::to_string(matches.size()) + " controls are labelled \"" + ref.label + "\": name one as \"" +
                 ref.label + "#1\" to \"" + ref.label + "#" + std::to_string(matches.size()) + "\"";
        return nullptr;
    }
    size_t index = ref.index == 0 ? 1 : static_cast<size_t>(ref.index);
    if (index > matches.size()) {
        reason = "only " + std::to_string(matches.size()) + " controls are labelled \"" + ref.label + "\"";
        return nullptr;
    }
    return matches[index - 1];
}

} // namespace emu
