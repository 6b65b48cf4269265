// The session's parts of the state, read again only where they may differ.
#include "web/session_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "lwglobsrv.h"
#include "scene/text_blocks.h"
#include "session/editor_screen.h"
#include "session/instance_picker.h"
#include "session/panel_reader.h"
#include "session/session.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

using json = nlohmann::json;

std::string dumped(const json &value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

const char *controlKindWord(ControlKind kind) {
    switch (kind) {
    case ControlKind::Edit: return "edit";
    case ControlKind::Number: return "number";
    case ControlKind::Bool: return "check";
    case ControlKind::Button: return "button";
    case ControlKind::Area: return "area";
    }
    return "?";
}

std::string savedText(const MasterInstance &master) {
    if (master.funcs.save == nullptr) return {};
    std::string text;
    TextBlockWriter writer(text, "\n");
    master.funcs.save(master.instance, writer.state());
    writer.finish();
    return text;
}

// The picker's name: the first `{ name "..." }` of what the instance saves.
std::string pickerName(const std::string &text) {
    const std::string opening = "{ name \"";
    if (text.compare(0, opening.size(), opening) != 0) return {};
    std::string name;
    for (size_t i = opening.size(); i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            name += text[i];
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            name += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            name += text[++i];
        }
    }
    return name;
}

void appendNumber(std::string &out, double value) {
    char digits[32];
    auto [end, failed] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, failed == std::errc() ? end : digits);
}

// {"id", "name", "type", "parent", "x", "y", "locked", "missing"}, as the
// page reads an item; written by hand, the name through the JSON library.
std::string itemText(const Item &item, double x, double y) {
    std::string text = "{\"id\":\"" + itemIdText(item.id) + "\",\"name\":" + dumped(json(item.name)) +
                       ",\"type\":\"" + itemTypeName(item.type) + "\",\"parent\":";
    text += item.parent != 0 ? "\"" + itemIdText(item.parent) + "\"" : std::string("null");
    text += ",\"x\":";
    appendNumber(text, x);
    text += ",\"y\":";
    appendNumber(text, y);
    text += (item.flags & LWITEMF_LOCKED) != 0 ? ",\"locked\":true" : ",\"locked\":false";
    text += ",\"missing\":false}";
    return text;
}

json panelObject(const Panel &panel) {
    json controls = json::array();
    for (const std::unique_ptr<Control> &control : panel.state.controls)
        controls.push_back({{"label", control->label},
                            {"kind", controlKindWord(control->kind)},
                            {"x", control->hotX()},
                            {"y", control->hotY()},
                            {"w", control->hotW},
                            {"h", control->hotH},
                            {"value", shownValue(*control)}});
    return {{"open", panel.state.isOpen},
            {"title", panel.title},
            {"width", panel.framebuffer.width()},
            {"height", panel.framebuffer.height()},
            {"controls", std::move(controls)}};
}

// The rows the open editor's item list shows, read from the editor's data:
// the IDs of its current tab as the instance saves them, from the list's top
// row on, each with the name of the scene's item of that ID or marked
// missing when no item has it. The current tab and the top row are where a
// tab's items agree with the rows drawn.
json editorRows(Session &host, const Panel &panel) {
    std::vector<DrawnRow> drawn = itemRows(panel);
    size_t visible = static_cast<size_t>(std::max(visibleItemRows(panel), 0));
    std::optional<std::string> current;
    for (const std::unique_ptr<Control> &control : panel.state.controls)
        if (!current && control->label == kTabNameLabel && control->kind == ControlKind::Edit) current = control->text;
    auto inked = [](const std::string &text) { return text.find_first_not_of(' ') != std::string::npos; };
    // Whether the list shows `items` from row `top` on, as drawn: the text
    // of each row is its item's name, and nothing where no item has the ID.
    auto shows = [&](const std::vector<uint32_t> &items, size_t top) {
        size_t next = 0;
        for (size_t row = 0; top + row < items.size() && row < visible; ++row) {
            const Item *item = host.scene.find(items[top + row]);
            std::string name = item != nullptr ? item->name : std::string();
            bool drawnHere = next < drawn.size() && drawn[next].row == static_cast<int>(row);
            if (drawnHere ? drawn[next++].text != name : inked(name)) return false;
        }
        return next == drawn.size();
    };
    for (const std::unique_ptr<MasterInstance> &master : host.instances) {
        if (master->server != kServerName || master->instance == nullptr) continue;
        StoredPicker stored = storedPicker(*master);
        for (const StoredTab &tab : stored.tabs) {
            if (current && tab.name != *current) continue;
            for (size_t top = 0; top == 0 || top < tab.items.size(); ++top) {
                if (!shows(tab.items, top)) continue;
                json rows = json::array();
                for (size_t row = 0; top + row < tab.items.size() && row < visible; ++row) {
                    uint32_t id = tab.items[top + row];
                    const Item *item = host.scene.find(id);
                    rows.push_back({{"row", row},
                                    {"id", itemIdText(id)},
                                    {"name", item != nullptr ? item->name : std::string()},
                                    {"missing", item == nullptr}});
                }
                return rows;
            }
        }
    }
    // The drawing agrees with no tab the instances save (it lags behind
    // their data for a moment): the rows as drawn, in their places.
    json rows = json::array();
    for (const DrawnRow &row : drawn)
        rows.push_back(
            {{"row", row.row}, {"id", nullptr}, {"name", row.text}, {"missing", host.itemNamed(row.text) == nullptr}});
    return rows;
}

} // namespace

std::string savedPickers(Session &host) {
    std::string text;
    for (const std::unique_ptr<MasterInstance> &master : host.instances) text += savedText(*master) + "EndPlugin\n";
    return text;
}

std::string itemIdText(uint32_t id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

Panel *visiblePanel(const Session &session) {
    if (Panel *shown = session.shownPanel()) return shown;
    return session.screen.panels().empty() ? nullptr : session.screen.panels().back();
}

void SessionView::readItems(const Scene &scene) {
    changedItems_.clear();
    bool counted = seen_.size() != scene.items.size();
    bool renamed = counted;
    if (counted) {
        seen_.assign(scene.items.size(), Seen{});
        itemTexts_.assign(scene.items.size(), std::string());
    }
    for (size_t i = 0; i < scene.items.size(); ++i) {
        const Item &item = scene.items[i];
        Seen now{item.id, item.parent, item.type, (item.flags & LWITEMF_LOCKED) != 0, 0, 0, {}};
        scene.schemaPos(item, now.x, now.y);
        Seen &was = seen_[i];
        bool same = !counted && was.id == now.id && was.parent == now.parent && was.type == now.type &&
                    was.locked == now.locked && was.x == now.x && was.y == now.y && was.name == item.name;
        if (same) continue;
        renamed = renamed || was.name != item.name;
        now.name = item.name;
        itemTexts_[i] = itemText(item, now.x, now.y);
        was = std::move(now);
        changedItems_.push_back(i);
    }
    if (changedItems_.empty()) return;
    itemsGeneration_ += 1;
    if (!renamed) return;
    namesGeneration_ += 1;
    names_.clear();
    for (const Item &item : scene.items) names_.insert(item.name);
}

bool SessionView::read(Session &host, bool force) {
    if (everRead_ && !force && host.changes() == changes_) {
        changedItems_.clear();
        return false;
    }
    everRead_ = true;
    changes_ = host.changes();
    readItems(host.scene);

    json selection = json::array();
    for (uint32_t id : host.scene.selection) selection.push_back(itemIdText(id));
    selection_ = dumped(selection);

    pickers_.clear();
    json instances = json::array();
    int index = 0;
    for (const std::unique_ptr<MasterInstance> &master : host.instances) {
        std::string saved = savedText(*master);
        pickers_ += saved + "EndPlugin\n";
        // What the instance's useItems answers: the page warns before deleting them.
        json uses = json::array();
        for (uint32_t id : host.usedItems(*master)) uses.push_back(itemIdText(id));
        instances.push_back(
            {{"index", ++index}, {"name", pickerName(saved)}, {"server", master->server}, {"uses", std::move(uses)}});
    }
    instances_ = dumped(instances);

    Panel *panel = visiblePanel(host);
    if (panel == nullptr) {
        panel_ = "null";
    } else {
        panel_ = dumped(panelObject(*panel));
        panel_.pop_back(); // the frame is added after it
    }
    editorItems_ = dumped(panel != nullptr && panel->state.isOpen ? editorRows(host, *panel) : json::array());
    return true;
}

std::string SessionView::panel(uint64_t frame) const {
    if (panel_ == "null") return panel_;
    return panel_ + ",\"frame\":" + std::to_string(frame) + "}";
}

} // namespace emu
