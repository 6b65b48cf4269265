// Text and JSON forms of a picker check.
#include "app/picker_report.h"

#include <cstdio>

#include "files/quoted_text.h"

namespace emu {

namespace {

std::string hexId(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

std::string quoted(const std::string &name) { return "\"" + name + "\""; }

std::string plural(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string named(const CheckedItem &item) {
    return hexId(item.id) + (item.name.empty() ? "" : " " + quoted(item.name));
}

std::string itemList(const std::vector<CheckedItem> &items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += named(items[i]);
    }
    return text;
}

std::string jsonString(const std::string &bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string jsonIds(const std::vector<MissingItem> &items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", \"" : "\"") + hexId(items[i].id) + "\"";
    return out + "]";
}

std::string jsonStrings(const std::vector<std::string> &names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) out += (i > 0 ? ", " : "") + jsonString(names[i]);
    return out + "]";
}

std::string jsonButtons(const std::vector<NamedButton> &buttons) {
    std::string out = "[";
    for (size_t i = 0; i < buttons.size(); ++i)
        out += std::string(i > 0 ? ", " : "") + "{\"button\": " + std::to_string(buttons[i].button) +
               ", \"name\": " + jsonString(buttons[i].name) + "}";
    return out + "]";
}

// The fields a comparison with an earlier export adds to a tab.
std::string jsonComparison(const TabCheck &tab) {
    std::string out = ", \"exportedAs\": {";
    bool first = true;
    for (const MissingItem &item : tab.missing) {
        if (item.exportedAs.empty()) continue;
        out += std::string(first ? "" : ", ") + "\"" + hexId(item.id) + "\": " + jsonString(item.exportedAs);
        first = false;
    }
    out += "}, \"drift\": [";
    for (size_t i = 0; i < tab.drift.size(); ++i)
        out += std::string(i > 0 ? ", " : "") + "{\"button\": " + std::to_string(tab.drift[i].button) +
               ", \"was\": " + jsonString(tab.drift[i].was) + ", \"now\": " + jsonString(tab.drift[i].now) + "}";
    return out + "], \"gone\": " + jsonButtons(tab.gone) + ", \"added\": " + jsonButtons(tab.added);
}

std::string button(const NamedButton &button) {
    return "button " + std::to_string(button.button) + (button.name.empty() ? "" : " " + quoted(button.name));
}

std::string jsonItems(const std::vector<CheckedItem> &items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += std::string(i > 0 ? ", " : "") + "{\"id\": \"" + hexId(items[i].id) +
               "\", \"name\": " + jsonString(items[i].name) + "}";
    return out + "]";
}

std::string unwritableName(const CheckedItem &item) {
    return "item " + hexId(item.id) + " " + quotedText(item.name) +
           " has a control byte in its name, which XML cannot hold: the export leaves it out";
}

} // namespace

std::string missingItemWarnings(const PickerCheck &check) {
    std::string out;
    for (const TabCheck &tab : check.tabs) {
        for (const MissingItem &item : tab.missing)
            out += "warning: tab " + quoted(tab.name) + ": item " + hexId(item.id) + " is not in the scene\n";
        for (const CheckedItem &item : tab.unwritable)
            out += "warning: tab " + quoted(tab.name) + ": " + unwritableName(item) + "\n";
    }
    return out;
}

std::string checkReportText(const std::vector<PickerCheck> &checks) {
    std::string out;
    size_t errors = 0, warnings = 0;
    for (size_t p = 0; p < checks.size(); ++p) {
        const PickerCheck &check = checks[p];
        size_t items = 0;
        for (const TabCheck &tab : check.tabs) items += tab.items;
        out += "picker " + std::to_string(p + 1) + " " + quoted(check.character) + ": " +
               plural(check.tabs.size(), "tab", "tabs") + ", " + plural(items, "item", "items") + "\n";
        for (const TabCheck &tab : check.tabs) {
            std::string where = "tab " + quoted(tab.name) + ": ";
            if (tab.newTab) out += "warning: tab " + quoted(tab.name) + " was added since the export\n";
            for (const MissingItem &item : tab.missing)
                out += "error: " + where + "item " + hexId(item.id) + " is not in the scene" +
                       (item.exportedAs.empty() ? "" : " (exported as " + quoted(item.exportedAs) + ")") + "\n";
            for (const ButtonDrift &drift : tab.drift)
                out += "error: " + where + "button " + std::to_string(drift.button) + " selected " + quoted(drift.was) +
                       " when exported, now " + quoted(drift.now) + "\n";
            for (const AmbiguousItem &item : tab.ambiguous)
                out += "error: " + where + "item " + hexId(item.id) + " " + quoted(item.name) +
                       " is ambiguous: " + std::to_string(item.sharedBy) +
                       " scene items have that name, selectByName takes the first\n";
            for (const CheckedItem &item : tab.unwritable) out += "error: " + where + unwritableName(item) + "\n";
            for (const CheckedItem &item : tab.duplicate)
                out += "warning: " + where + "item " + named(item) + " is listed twice\n";
            for (const ButtonOverlap &overlap : tab.overlaps)
                out += "warning: " + where + "the buttons of " + itemList(overlap.items) +
                       (overlap.onePlace ? " lie on one another at "
                                         : " overlap within " + std::to_string(overlap.w) + "x" +
                                               std::to_string(overlap.h) + " at ") +
                       std::to_string(overlap.x) + ", " + std::to_string(overlap.y) + "\n";
            for (const NamedButton &gone : tab.gone)
                out += "warning: " + where + button(gone) + " is gone since the export\n";
            for (const NamedButton &added : tab.added)
                out += "warning: " + where + button(added) + " was added since the export\n";
        }
        for (const std::string &gone : check.goneTabs)
            out += "warning: tab " + quoted(gone) + " is gone since the export\n";
        errors += check.errors();
        warnings += check.warnings();
    }
    out += plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings") + "\n";
    return out;
}

std::string checkReportJson(const std::string &scene, const std::vector<PickerCheck> &checks,
                            const std::string &against) {
    size_t errors = 0, warnings = 0;
    std::string out = "{\n  \"scene\": " + jsonString(scene) + ",\n";
    if (!against.empty()) out += "  \"against\": " + jsonString(against) + ",\n";
    out += "  \"pickers\": [";
    for (size_t p = 0; p < checks.size(); ++p) {
        const PickerCheck &check = checks[p];
        out += std::string(p > 0 ? "," : "") + "\n    {\"picker\": " + std::to_string(p + 1) +
               ", \"character\": " + jsonString(check.character) + ", ";
        if (check.compared) {
            std::vector<std::string> newTabs;
            for (const TabCheck &tab : check.tabs)
                if (tab.newTab) newTabs.push_back(tab.name);
            out += "\"tabsGone\": " + jsonStrings(check.goneTabs) + ", \"tabsAdded\": " + jsonStrings(newTabs) + ", ";
        }
        out += "\"tabs\": [";
        for (size_t t = 0; t < check.tabs.size(); ++t) {
            const TabCheck &tab = check.tabs[t];
            out += std::string(t > 0 ? "," : "") + "\n      {\"name\": " + jsonString(tab.name) +
                   ", \"items\": " + std::to_string(tab.items) + ", \"missing\": " + jsonIds(tab.missing) +
                   ", \"duplicate\": " + jsonItems(tab.duplicate) +
                   (tab.unwritable.empty() ? "" : ", \"unwritable\": " + jsonItems(tab.unwritable)) +
                   ", \"ambiguous\": [";
            for (size_t i = 0; i < tab.ambiguous.size(); ++i) {
                const AmbiguousItem &item = tab.ambiguous[i];
                out += std::string(i > 0 ? ", " : "") + "{\"id\": \"" + hexId(item.id) +
                       "\", \"name\": " + jsonString(item.name) + ", \"sharedBy\": " + std::to_string(item.sharedBy) +
                       "}";
            }
            out += "], \"overlaps\": [";
            for (size_t i = 0; i < tab.overlaps.size(); ++i) {
                const ButtonOverlap &overlap = tab.overlaps[i];
                out += std::string(i > 0 ? ", " : "") + "{\"x\": " + std::to_string(overlap.x) +
                       ", \"y\": " + std::to_string(overlap.y) +
                       (overlap.onePlace
                            ? ""
                            : ", \"w\": " + std::to_string(overlap.w) + ", \"h\": " + std::to_string(overlap.h)) +
                       ", \"items\": " + jsonItems(overlap.items) + "}";
            }
            out += "]" + (check.compared ? jsonComparison(tab) : "") + "}";
        }
        out += check.tabs.empty() ? "]}" : "\n    ]}";
        errors += check.errors();
        warnings += check.warnings();
    }
    out += std::string(checks.empty() ? "" : "\n  ") + "],\n  \"errors\": " + std::to_string(errors) +
           ",\n  \"warnings\": " + std::to_string(warnings) + "\n}\n";
    return out;
}

} // namespace emu
