// The checks of `expect`, each the reading of what it expects beside the
// reading of what the screen or the session shows, then the table that names
// them.
#include <filesystem>

#include "files/quoted_text.h"
#include "picker/picker_preview.h"
#include "scene/schematic_lines.h"
#include "script/picker_clicks.h"
#include "script/script_steps.h"
#include "script/session_player.h"
#include "session/editor_screen.h"
#include "session/panel_reader.h"
#include "ui/panel_controls.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

std::string quotedList(const std::vector<std::string> &words) {
    if (words.empty()) return "nothing";
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "" : ", ") + quotedText(word);
    return text;
}

std::string numberList(const std::vector<int> &numbers) {
    if (numbers.empty()) return "none";
    std::string text;
    for (int n : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(n);
    }
    return text;
}

std::string rgbText(Rgb c) { return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b); }

} // namespace

bool ValueCheck::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 2, 2, reason) || !controlArgument(args[0], control, reason)) return false;
    text = args[1];
    return true;
}

bool ValueCheck::play(SessionPlayer &player, std::string &reason) const {
    if (player.shownPanel(reason) == nullptr) return false;
    Control *found = player.session().control(control, reason);
    if (found == nullptr) return false;
    std::string shown = shownValue(*found);
    if (shown == text) return true;
    reason = quotedText(found->label) + " shows " + quotedText(shown) + ", expected " + quotedText(text);
    return false;
}

bool ColorCheck::parse(const Words &args, std::string &reason) {
    return argumentCount(args, 4, 4, reason) && controlArgument(args[0], control, reason) &&
           colourArgument(args, 1, colour, reason);
}

bool ColorCheck::play(SessionPlayer &player, std::string &reason) const {
    Panel *panel = player.shownPanel(reason);
    if (panel == nullptr) return false;
    Control *found = player.session().control(control, reason);
    if (found == nullptr) return false;
    Rgb shown = activeColour(*panel, *found);
    if (shown == colour) return true;
    reason = quotedText(found->label) + " shows " + rgbText(shown) + ", expected " + rgbText(colour);
    return false;
}

bool CurrentTabCheck::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 1, 2, reason)) return false;
    if (args.size() == 2 && args[1] != "unhighlighted") {
        reason = "the word after the name must be \"unhighlighted\", not " + quotedText(args[1]);
        return false;
    }
    name = args[0];
    unhighlighted = args.size() == 2;
    return true;
}

// The tab name field shows the tab, and the tab list highlights its row
// (or, when `unhighlighted`, no row).
bool CurrentTabCheck::play(SessionPlayer &player, std::string &reason) const {
    Panel *panel = player.shownPanel(reason);
    if (panel == nullptr) return false;
    Control *field = player.session().control(ControlRef{kTabNameLabel, 0}, reason);
    if (field == nullptr) return false;
    if (field->text != name) {
        reason = quotedText(kTabNameLabel) + " shows " + quotedText(field->text) + ", expected " + quotedText(name);
        return false;
    }
    std::optional<std::string> row = highlightedTab(*panel);
    if (unhighlighted) {
        if (!row) return true;
        reason = "the tab list highlights " + quotedText(*row) + ", expected no highlighted row";
        return false;
    }
    if (row && *row == name) return true;
    reason = row ? "the tab list highlights " + quotedText(*row) + ", expected " + quotedText(name)
                 : "the tab list highlights no row, expected " + quotedText(name);
    return false;
}

bool NamesCheck::parse(const Words &args, std::string &reason) { return namesArgument(args, true, names, reason); }

bool NamesCheck::play(SessionPlayer &player, std::string &reason) const {
    Session &session = player.session();
    std::vector<std::string> shown;
    const char *what = "";
    switch (this->shown) {
    case Tabs:
    case Items: {
        Panel *panel = player.shownPanel(reason);
        if (panel == nullptr) return false;
        shown = this->shown == Tabs ? tabNames(*panel) : itemNames(*panel);
        what = this->shown == Tabs ? "the tab list shows" : "the item list shows";
        break;
    }
    case Selection:
        for (uint32_t id : session.scene.selection) {
            const Item *item = session.scene.find(id);
            shown.push_back(item != nullptr ? item->name : "?");
        }
        what = "the scene selection is";
        break;
    case PickerSelected: {
        PickerFile picker;
        if (!currentPicker(session, picker, reason)) return false;
        PreviewOptions options;
        options.selected = selectedNames(session.scene);
        shown = selectedButtons(picker, options);
        what = "the picker shows selected";
        break;
    }
    }
    if (shown == names) return true;
    reason = std::string(what) + " " + quotedList(shown) + ", expected " + quotedList(names);
    return false;
}

bool CheckedCheck::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 1, SIZE_MAX, reason)) return false;
    if (args.size() == 1 && args[0] == "none") return true;
    return integerArguments(args, 0, 0, 1000, "a row", rows, reason);
}

bool CheckedCheck::play(SessionPlayer &player, std::string &reason) const {
    Panel *panel = player.shownPanel(reason);
    if (panel == nullptr) return false;
    std::vector<int> shown = checkedRows(*panel);
    if (shown == rows) return true;
    reason = "checked rows " + numberList(shown) + ", expected " + numberList(rows);
    return false;
}

bool PanelCheck::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 1, 1, reason)) return false;
    if (args[0] != "open" && args[0] != "closed" && args[0] != "none") {
        reason = "the panel state must be open, closed or none, not " + quotedText(args[0]);
        return false;
    }
    state = args[0];
    return true;
}

bool PanelCheck::play(SessionPlayer &player, std::string &reason) const {
    const Session &session = player.session();
    std::string shown = session.screen.panels().empty() ? "none" : session.shownPanel() != nullptr ? "open" : "closed";
    if (shown == state) return true;
    reason = "the panel is " + shown + ", expected " + state;
    return false;
}

bool PanelPlaceCheck::parse(const Words &args, std::string &reason) {
    return argumentCount(args, 2, 2, reason) && pointArgument(args, 0, place, reason);
}

bool PanelPlaceCheck::play(SessionPlayer &player, std::string &reason) const {
    Panel *panel = player.shownPanel(reason);
    if (panel == nullptr) return false;
    if (panel->state.x == place.x && panel->state.y == place.y) return true;
    reason = "the panel stands at " + std::to_string(panel->state.x) + " " + std::to_string(panel->state.y) +
             ", expected " + std::to_string(place.x) + " " + std::to_string(place.y);
    return false;
}

bool InstancesCheck::parse(const Words &args, std::string &reason) {
    return argumentCount(args, 1, 1, reason) &&
           integerArgument(args[0], 0, 1000, "the number of instances", count, reason);
}

bool InstancesCheck::play(SessionPlayer &player, std::string &reason) const {
    size_t held = player.session().instances.size();
    if (held == static_cast<size_t>(count)) return true;
    reason = "the scene holds " + std::to_string(held) + " instances, expected " + std::to_string(count);
    return false;
}

bool FileCheck::parse(const Words &args, std::string &reason) { return outputPathArgument(args, path, reason); }

// Written files are looked for in the output folder (the module may have
// added an extension to the requester's answer).
bool FileCheck::play(SessionPlayer &player, std::string &reason) const {
    std::string full;
    if (!player.expectedPath(path, full, reason)) return false;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(full, ignored)) return true;
    reason = full + " was not written";
    return false;
}

bool MessageCheck::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 1, 1, reason)) return false;
    if (args[0] != "none") text = args[0];
    return true;
}

bool MessageCheck::play(SessionPlayer &player, std::string &reason) const {
    std::vector<std::string> shown;
    for (const Message &message : player.session().messages) shown.push_back(message.text);
    if (!text) {
        if (shown.empty()) return true;
        reason = "messages shown: " + quotedList(shown);
        return false;
    }
    for (const std::string &one : shown)
        if (one == *text) return true;
    reason = "no message " + quotedText(*text) + " was shown (shown: " + quotedList(shown) + ")";
    return false;
}

bool PositionCheck::parse(const Words &args, std::string &reason) {
    return namedPlaceArgument(args, name, x, y, reason);
}

bool PositionCheck::play(SessionPlayer &player, std::string &reason) const {
    const Item *item = player.session().itemNamed(name);
    if (item == nullptr) {
        reason = "the scene has no item named " + quotedText(name);
        return false;
    }
    // "X Y" as a scene file's SchematicPosition line holds them.
    auto placeText = [](double px, double py) {
        static const std::string_view keyword = "SchematicPosition ";
        return schematicLine(px, py).substr(keyword.size());
    };
    double shownX = 0, shownY = 0;
    player.session().scene.schemaPos(*item, shownX, shownY);
    std::string shown = placeText(shownX, shownY), expected = placeText(x, y);
    if (shown == expected) return true;
    reason = quotedText(name) + " stands at " + shown + ", expected " + expected;
    return false;
}

namespace {

template <typename Check> std::unique_ptr<ScriptStep> make() { return std::make_unique<Check>(); }

template <NamesCheck::Shown shown> std::unique_ptr<ScriptStep> makeNames() {
    auto check = std::make_unique<NamesCheck>();
    check->shown = shown;
    return check;
}

} // namespace

const std::vector<StepEntry> &scriptChecks() {
    static const std::vector<StepEntry> table = {
        {"value", "expect value LABEL[#N] TEXT", make<ValueCheck>},
        {"color", "expect color LABEL[#N] R G B", make<ColorCheck>},
        {"current-tab", "expect current-tab NAME [unhighlighted]", make<CurrentTabCheck>},
        {"tabs", "expect tabs NAME...", makeNames<NamesCheck::Tabs>},
        {"items", "expect items NAME... | expect items none", makeNames<NamesCheck::Items>},
        {"checked", "expect checked ROW... | expect checked none", make<CheckedCheck>},
        {"selection", "expect selection NAME... | expect selection none", makeNames<NamesCheck::Selection>},
        {"panel", "expect panel open|closed|none", make<PanelCheck>},
        {"panel-place", "expect panel-place X Y", make<PanelPlaceCheck>},
        {"instances", "expect instances N", make<InstancesCheck>},
        {"file", "expect file PATH (in the output folder)", make<FileCheck>},
        {"message", "expect message TEXT | expect message none", make<MessageCheck>},
        {"picker-selected", "expect picker-selected NAME... | expect picker-selected none",
         makeNames<NamesCheck::PickerSelected>},
        {"position", "expect position NAME X Y", make<PositionCheck>},
    };
    return table;
}

} // namespace emu
