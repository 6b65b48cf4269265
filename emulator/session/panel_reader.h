// Reading the editor panel as the user sees it: its two lists from the
// framebuffer's pixels and the texts drawn on it, at the places the editor
// shows them (session/editor_screen.h), and the colour a control shows.
// Both front ends read the panel through it: the session scripts' checks and
// the page's state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/palette.h"

namespace emu {

struct Panel;
struct Control;

// Texts in the list's rows, top to bottom; tab names without the one blank
// the tab list puts before them.
std::vector<std::string> tabNames(const Panel &panel);
std::vector<std::string> itemNames(const Panel &panel);
// The item list's texts with the rows they stand in (0 = the first under the
// header), top to bottom: a row that drew no text (an item without a name)
// is absent, and the rows after it keep their places.
struct DrawnRow {
    int row;
    std::string text;
};
std::vector<DrawnRow> itemRows(const Panel &panel);
// How many rows the item list has room for under its header.
int visibleItemRows(const Panel &panel);
// Visible item rows (0 = the first under the header) shown checked.
std::vector<int> checkedRows(const Panel &panel);
// The text of the highlighted tab row, if a row is highlighted.
std::optional<std::string> highlightedTab(const Panel &panel);

// The colour in the middle of a control's active part.
Rgb activeColour(const Panel &panel, const Control &control);

} // namespace emu
