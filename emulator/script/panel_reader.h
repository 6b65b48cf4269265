// Reading a panel as the user sees it: its controls by label, and the two
// lists of the editor from the framebuffer's pixels and the texts drawn on
// it. The places are those at which the editor shows its lists; rows are a
// text line plus 4 pixels high and the first row is the list's header.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/session_script.h"
#include "ui/palette.h"

namespace emu {

struct Panel;
struct Control;

struct ScreenBox {
    int x, y, width, height;
};
constexpr ScreenBox kTabListBox{6, 64, 120, 144};
constexpr ScreenBox kItemListBox{4, 248, 420, 240};
// The band of a highlighted tab row and the background of a checked item row.
constexpr int kHighlightColourIndex = 4152;

// The control with the label (the index-th of several with that label);
// null with `reason` saying why.
Control *findControl(Panel &panel, const ControlRef &ref, std::string &reason);

// Texts in the list's rows, top to bottom; tab names without the one blank
// the tab list puts before them.
std::vector<std::string> tabNames(const Panel &panel);
std::vector<std::string> itemNames(const Panel &panel);
// Visible item rows (0 = the first under the header) shown checked.
std::vector<int> checkedRows(const Panel &panel);
// The text of the highlighted tab row, if a row is highlighted.
std::optional<std::string> highlightedTab(const Panel &panel);

// The colour in the middle of a control's active part.
Rgb activeColour(const Panel &panel, const Control &control);

} // namespace emu
