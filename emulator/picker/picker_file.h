// A "charSelectPanel" picker file as the picker tool sees it: the character,
// its tabs in file order, and per tab its buttons with the item each one
// selects. Names are the bytes of the file, so they compare equal to the
// names of the scene the file was exported from.
#pragma once

#include <string>
#include <vector>

namespace emu {

// A colour as the file gives it; components outside 0..255 are kept as read
// and clamped only where they are drawn.
struct PickerColour {
    int r = 0, g = 0, b = 0;
    bool operator==(const PickerColour &) const = default;
};

struct PickerItem {
    int line = 0; // of its <item>
    int x = 0, y = 0, w = 0, h = 0;
    PickerColour ncol; // the button's colour
    PickerColour scol; // its colour while its item is selected
    std::string text;  // drawn on the button; often empty
    std::string name;  // what its `selectByName` command names; empty for an item gone from the scene
};

struct PickerTab {
    int line = 0;
    std::string name;
    std::vector<PickerItem> items;
};

struct PickerFile {
    std::string character;
    std::vector<PickerTab> tabs;
};

} // namespace emu
