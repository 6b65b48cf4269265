// Text and JSON forms of a picker check.
#include "app/picker_report.h"

#include <cstdio>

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

std::string jsonIds(const std::vector<uint32_t> &ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) out += (i > 0 ? ", \"" : "\"") + hexId(ids[i]) + "\"";
    return out + "]";
}

std::string jsonItems(const std::vector<CheckedItem> &items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += std::string(i > 0 ? ", " : "") + "{\"id\": \"" + hexId(items[i].id) +
               "\", \"name\": " + jsonString(items[i].name) + "}";
    return out + "]";
}

} // namespace

std::string missingItemWarnings(const PickerCheck &check) {
    std::string out;
    for (const TabCheck &tab : check.tabs)
        for (uint32_t id : tab.missing)
            out += "warning: tab " + quoted(tab.name) + ": item " + hexId(id) + " is not in the scene\n";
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
            for (uint32_t id : tab.missing) out += "error: " + where + "item " + hexId(id) + " is not in the scene\n";
            for (const AmbiguousItem &item : tab.ambiguous)
                out += "error: " + where + "item " + hexId(item.id) + " " + quoted(item.name) +
                       " is ambiguous: " + std::to_string(item.sharedBy) +
                       " scene items have that name, selectByName takes the first\n";
            for (const CheckedItem &item : tab.duplicate)
                out += "warning: " + where + "item " + named(item) + " is listed twice\n";
            for (const ButtonOverlap &overlap : tab.overlaps)
                out += "warning: " + where + "the buttons of " + itemList(overlap.items) + " lie on one another at " +
                       std::to_string(overlap.x) + ", " + std::to_string(overlap.y) + "\n";
        }
        errors += check.errors();
        warnings += check.warnings();
    }
    out += plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings") + "\n";
    return out;
}

std::string checkReportJson(const std::string &scene, const std::vector<PickerCheck> &checks) {
    size_t errors = 0, warnings = 0;
    std::string out = "{\n  \"scene\": " + jsonString(scene) + ",\n  \"pickers\": [";
    for (size_t p = 0; p < checks.size(); ++p) {
        const PickerCheck &check = checks[p];
        out += std::string(p > 0 ? "," : "") + "\n    {\"picker\": " + std::to_string(p + 1) +
               ", \"character\": " + jsonString(check.character) + ", \"tabs\": [";
        for (size_t t = 0; t < check.tabs.size(); ++t) {
            const TabCheck &tab = check.tabs[t];
            out += std::string(t > 0 ? "," : "") + "\n      {\"name\": " + jsonString(tab.name) +
                   ", \"items\": " + std::to_string(tab.items) + ", \"missing\": " + jsonIds(tab.missing) +
                   ", \"duplicate\": " + jsonItems(tab.duplicate) + ", \"ambiguous\": [";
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
                       ", \"y\": " + std::to_string(overlap.y) + ", \"items\": " + jsonItems(overlap.items) + "}";
            }
            out += "]}";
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
