// The editor's lists read from the texts on the framebuffer and the colours
// of their rows.
#include "session/panel_reader.h"

#include <algorithm>

#include "session/editor_screen.h"
#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace emu {

namespace {

int rowHeight(const Panel &panel) { return panel.screen->display().textHeight + kListRowPadding; }

bool inside(const ScreenBox &box, int x, int y) {
    return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// Texts whose top-left corner lies in the list's rows under its header, top to bottom.
std::vector<const TextRun *> rowTexts(const Panel &panel, const ScreenBox &box) {
    ScreenBox rows{box.x, box.y + rowHeight(panel), box.width, box.height - rowHeight(panel)};
    std::vector<const TextRun *> found;
    for (const TextRun &run : panel.framebuffer.texts())
        if (inside(rows, run.x, run.y)) found.push_back(&run);
    std::stable_sort(found.begin(), found.end(),
                     [](const TextRun *a, const TextRun *b) { return a->y != b->y ? a->y < b->y : a->x < b->x; });
    return found;
}

int visibleRows(const Panel &panel, const ScreenBox &box) { return box.height / rowHeight(panel) - 1; }

// A row's colour, read near the right end of the row where no text reaches.
bool rowHighlighted(const Panel &panel, const ScreenBox &box, int row) {
    int y = box.y + rowHeight(panel) * (row + 1) + rowHeight(panel) / 2;
    return panel.framebuffer.pixel(box.x + box.width - 4, y) == paletteColour(kHighlightColourIndex);
}

} // namespace

std::vector<std::string> tabNames(const Panel &panel) {
    std::vector<std::string> names;
    for (const TextRun *run : rowTexts(panel, kTabListBox))
        names.push_back(!run->text.empty() && run->text.front() == ' ' ? run->text.substr(1) : run->text);
    return names;
}

std::vector<std::string> itemNames(const Panel &panel) {
    std::vector<std::string> names;
    for (const TextRun *run : rowTexts(panel, kItemListBox)) names.push_back(run->text);
    return names;
}

std::vector<DrawnRow> itemRows(const Panel &panel) {
    std::vector<DrawnRow> rows;
    for (const TextRun *run : rowTexts(panel, kItemListBox))
        rows.push_back({(run->y - kItemListBox.y) / rowHeight(panel) - 1, run->text});
    return rows;
}

int visibleItemRows(const Panel &panel) { return visibleRows(panel, kItemListBox); }

std::vector<int> checkedRows(const Panel &panel) {
    std::vector<int> rows;
    for (int row = 0; row < visibleRows(panel, kItemListBox); ++row)
        if (rowHighlighted(panel, kItemListBox, row)) rows.push_back(row);
    return rows;
}

std::optional<std::string> highlightedTab(const Panel &panel) {
    for (int row = 0; row < visibleRows(panel, kTabListBox); ++row) {
        if (!rowHighlighted(panel, kTabListBox, row)) continue;
        int top = kTabListBox.y + rowHeight(panel) * (row + 1);
        for (const TextRun *run : rowTexts(panel, kTabListBox))
            if (run->y >= top && run->y < top + rowHeight(panel))
                return !run->text.empty() && run->text.front() == ' ' ? run->text.substr(1) : run->text;
        return std::string();
    }
    return std::nullopt;
}

Rgb activeColour(const Panel &panel, const Control &control) {
    return panel.framebuffer.pixel(control.hotX() + control.hotW / 2, control.hotY() + control.hotH / 2);
}

} // namespace emu
