// Finding a panel's control as a user names it: by its label, and where
// labels repeat by its place among the controls with that label.
#pragma once

#include <string>

namespace emu {

struct Panel;
struct Control;

// `index` 1.. picks one of several controls with the same label
// ("Delete#2"); 0 means the label must be unique.
struct ControlRef {
    std::string label;
    int index = 0;
};

// Null with `reason` saying why when no control, or more than one, fits.
Control *findControl(Panel &panel, const ControlRef &ref, std::string &reason);

} // namespace emu
