// Controls found by label; the editor's lists read from the texts on the
// framebuffer and the colours of their rows.
#include "script/panel_reader.h"

#include <algorithm>

#include "ui/display.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

int rowHeight() { return displayMetrics().textHeight + 4; }

bool inside(const ScreenBox &box, int x, int y) {
    return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// Texts whose top-left corner lies in the list's rows under its header, top to bottom.
std::vector<const TextRun *> rowTexts(const Panel &panel, const ScreenBox &box) {
    ScreenBox rows{box.x, box.y + rowHeight(), box.width, box.height - rowHeight()};
    std::vector<const TextRun *> found;
    for (const TextRun &run : panel.framebuffer.texts())
        if (inside(rows, run.x, run.y)) found.push_back(&run);
    std::stable_sort(found.begin(), found.end(),
                     [](const TextRun *a, const TextRun *b) { return a->y != b->y ? a->y < b->y : a->x < b->x; });
    return found;
}

int visibleRows(const ScreenBox &box) { return box.height / rowHeight() - 1; }

// A row's colour, read near the right end of the row where no text reaches.
bool rowHighlighted(const Panel &panel, const ScreenBox &box, int row) {
    int y = box.y + rowHeight() * (row + 1) + rowHeight() / 2;
    return panel.framebuffer.pixel(box.x + box.width - 4, y) == paletteColour(kHighlightColourIndex);
}

} // namespace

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

std::vector<int> checkedRows(const Panel &panel) {
    std::vector<int> rows;
    for (int row = 0; row < visibleRows(kItemListBox); ++row)
        if (rowHighlighted(panel, kItemListBox, row)) rows.push_back(row);
    return rows;
}

std::optional<std::string> highlightedTab(const Panel &panel) {
    for (int row = 0; row < visibleRows(kTabListBox); ++row) {
        if (!rowHighlighted(panel, kTabListBox, row)) continue;
        int top = kTabListBox.y + rowHeight() * (row + 1);
        for (const TextRun *run : rowTexts(panel, kTabListBox))
            if (run->y >= top && run->y < top + rowHeight())
                return !run->text.empty() && run->text.front() == ' ' ? run->text.substr(1) : run->text;
        return std::string();
    }
    return std::nullopt;
}

Rgb activeColour(const Panel &panel, const Control &control) {
    return panel.framebuffer.pixel(control.hotX() + control.hotW / 2, control.hotY() + control.hotH / 2);
}

} // namespace emu
