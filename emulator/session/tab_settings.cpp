// The current tab's settings given to other tabs through the editor's own
// controls: the tab list clicked row by row, the fields typed into, the check
// boxes set, the swatches answered through their colour picker.
#include "session/tab_settings.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "lwpanel.h"
#include "session/editor_screen.h"
#include "session/panel_reader.h"
#include "session/session.h"
#include "ui/palette.h"
#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace emu {

namespace {

// The settings a tab keeps, by the labels the editor shows them under.
const ControlRef kValueSettings[] = {
    {"Width", 0},        {"Height", 1}, {"Margin Top", 0},  {"Left", 0},
    {"Button Width", 0}, {"Height", 2}, {"Button Text", 0}, {"Fit Text Size", 0},
};
const ControlRef kColourSettings[] = {{"Normal Color", 0}, {"Select Color", 0}};

struct Settings {
    std::string values[std::size(kValueSettings)];
    Rgb colours[std::size(kColourSettings)];
};

int rowHeight(const Panel &panel) { return panel.screen->display().textHeight + kListRowPadding; }
int visibleRows(const Panel &panel) { return kTabListBox.height / rowHeight(panel) - 1; }
int rowMiddle(const Panel &panel, int row) {
    return kTabListBox.y + rowHeight(panel) * (row + 1) + rowHeight(panel) / 2;
}

// The highlighted row, read where no text reaches, as the reader reads it; -1 for none.
int highlightedRow(const Panel &panel) {
    for (int row = 0; row < visibleRows(panel); ++row)
        if (panel.framebuffer.pixel(kTabListBox.x + kTabListBox.width - 4, rowMiddle(panel, row)) ==
            paletteColour(kHighlightColourIndex))
            return row;
    return -1;
}

// A thumb that fills the track covers it from its first row to the one before
// its last; a smaller thumb leaves the track's colour at one end or both.
bool listShowsEveryTab(const Panel &panel) {
    int x = kTabScrollBox.x + kTabScrollBox.width - 2;
    Rgb top = panel.framebuffer.pixel(x, kTabScrollBox.y);
    Rgb end = panel.framebuffer.pixel(x, kTabScrollBox.y + kTabScrollBox.height - 2);
    Rgb track = panel.framebuffer.pixel(x, kTabScrollBox.y + kTabScrollBox.height - 1);
    return top == end && top != track;
}

bool readSettings(Session &session, Settings &settings, std::string &reason) {
    Panel &panel = *session.shownPanel();
    for (size_t i = 0; i < std::size(kValueSettings); ++i) {
        Control *control = session.control(kValueSettings[i], reason);
        if (control == nullptr) return false;
        settings.values[i] = shownValue(*control);
    }
    for (size_t i = 0; i < std::size(kColourSettings); ++i) {
        Control *control = session.control(kColourSettings[i], reason);
        if (control == nullptr) return false;
        settings.colours[i] = activeColour(panel, *control);
    }
    return true;
}

bool clickRow(Session &session, int row, std::string &reason) {
    Panel &panel = *session.shownPanel();
    int x = kTabListBox.x + kTabListBox.width / 2, y = rowMiddle(panel, row);
    if (!session.mouse(MouseAction::Down, x, y, reason) || !session.mouse(MouseAction::Up, x, y, reason)) return false;
    if (session.shownPanel() == nullptr || highlightedRow(*session.shownPanel()) != row) {
        reason = "clicking tab row " + std::to_string(row + 1) + " did not make it current";
        return false;
    }
    return true;
}

// The picker answers with the middle of the colour's step, so the module's
// conversion back to 0..255 lands on the colour itself.
float fraction(uint8_t component) { return (static_cast<float>(component) + 0.5f) / 255.0f; }

bool giveColour(Session &session, Control &swatch, Rgb colour, std::string &reason) {
    std::function<bool(LWColorPickLocal &)> saved = std::move(session.answerColorPick);
    bool asked = false;
    session.answerColorPick = [&](LWColorPickLocal &request) {
        asked = true;
        request.red = fraction(colour.r);
        request.green = fraction(colour.g);
        request.blue = fraction(colour.b);
        return true;
    };
    bool pressed = session.press(swatch, reason);
    session.answerColorPick = std::move(saved);
    if (pressed && !asked) {
        reason = "\"" + swatch.label + "\" opened no colour picker";
        return false;
    }
    return pressed;
}

bool giveSettings(Session &session, const Settings &settings, std::string &reason) {
    for (size_t i = 0; i < std::size(kValueSettings); ++i) {
        Control *control = session.control(kValueSettings[i], reason);
        if (control == nullptr) return false;
        if (shownValue(*control) != settings.values[i] && !session.setValue(*control, settings.values[i], reason))
            return false;
    }
    for (size_t i = 0; i < std::size(kColourSettings); ++i) {
        Control *control = session.control(kColourSettings[i], reason);
        if (control == nullptr) return false;
        if (activeColour(*session.shownPanel(), *control) != settings.colours[i] &&
            !giveColour(session, *control, settings.colours[i], reason))
            return false;
    }
    return true;
}

// The highlighted row; before the user picked a row the list highlights
// none, and the current tab is the one whose name the Tab Name field shows.
int currentRow(Session &session, const std::vector<std::string> &names, std::string &reason) {
    int row = highlightedRow(*session.shownPanel());
    if (row >= 0) return row;
    Control *field = session.control(ControlRef{kTabNameLabel, 0}, reason);
    if (field == nullptr) return -1;
    std::string shown = shownValue(*field);
    if (std::count(names.begin(), names.end(), shown) == 1)
        return static_cast<int>(std::find(names.begin(), names.end(), shown) - names.begin());
    reason = "no tab is current: the tab list highlights none and its names do not tell which the editor shows";
    return -1;
}

// The rows the picks name, in list order, the current one left out.
bool pickedRows(const std::vector<std::string> &names, const std::vector<TabPick> &picks, int current,
                std::vector<int> &rows, std::string &reason) {
    std::vector<bool> picked(names.size(), picks.empty());
    for (const TabPick &pick : picks) {
        if (pick.name) {
            bool found = false;
            for (size_t row = 0; row < names.size(); ++row)
                if (names[row] == *pick.name) picked[row] = found = true;
            if (!found) {
                reason = "the picker has no tab named \"" + *pick.name + "\"";
                return false;
            }
        } else if (pick.index < 0 || static_cast<size_t>(pick.index) >= names.size()) {
            reason =
                "the picker has " + std::to_string(names.size()) + " tabs, no tab " + std::to_string(pick.index + 1);
            return false;
        } else {
            picked[static_cast<size_t>(pick.index)] = true;
        }
    }
    for (size_t row = 0; row < names.size(); ++row)
        if (picked[row] && static_cast<int>(row) != current) rows.push_back(static_cast<int>(row));
    return true;
}

} // namespace

bool settingsToTabs(Session &session, const std::vector<TabPick> &picks, TabSettingsReport &report,
                    std::string &reason) {
    Panel *panel = session.shownPanel();
    if (panel == nullptr || session.control(ControlRef{kTabNameLabel, 0}, reason) == nullptr) {
        reason = "the editor is not open";
        return false;
    }
    std::vector<std::string> names = tabNames(*panel);
    if (names.size() < 2) {
        report.summary = names.empty() ? "The picker has no tab: no settings to give"
                                       : "The picker has one tab: no other tab to give its settings to";
        return true;
    }
    if (!listShowsEveryTab(*panel)) {
        reason = "the tab list holds more tabs than it shows; only the tabs it shows can be reached";
        return false;
    }
    int current = currentRow(session, names, reason);
    if (current < 0) return false;
    std::vector<int> rows;
    if (!pickedRows(names, picks, current, rows, reason)) return false;
    Settings settings;
    if (!readSettings(session, settings, reason)) return false;
    for (int row : rows) {
        if (!clickRow(session, row, reason) || !giveSettings(session, settings, reason)) {
            std::string ignored;
            if (session.shownPanel() != nullptr) clickRow(session, current, ignored);
            return false;
        }
        report.tabsChanged += 1;
    }
    if (!rows.empty() && !clickRow(session, current, reason)) return false;
    report.summary = "Settings of \"" + names[static_cast<size_t>(current)] + "\" given to " +
                     std::to_string(report.tabsChanged) + (report.tabsChanged == 1 ? " tab" : " tabs");
    return true;
}

} // namespace emu
