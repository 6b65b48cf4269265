// The session's part of GET /api/state.
#include "web/session_state.h"

#include <cstdio>

#include "session/session.h"
#include "scene/text_blocks.h"
#include "script/panel_reader.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

using json = nlohmann::json;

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
std::string pickerName(const MasterInstance &master) {
    std::string text = savedText(master);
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

json panelState(Panel &panel) {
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

json sessionState(Session &host) {
    const Scene &scene = host.scene;
    json items = json::array();
    for (const Item &item : scene.items) {
        double x = 0, y = 0;
        scene.schemaPos(item, x, y);
        items.push_back({{"id", itemIdText(item.id)},
                         {"name", item.name},
                         {"type", itemTypeName(item.type)},
                         {"parent", item.parent != 0 ? json(itemIdText(item.parent)) : json(nullptr)},
                         {"x", x},
                         {"y", y},
                         {"locked", (item.flags & 8u) != 0},
                         {"missing", false}});
    }
    json selection = json::array();
    for (uint32_t id : scene.selection) selection.push_back(itemIdText(id));
    json instances = json::array();
    int index = 0;
    for (const std::unique_ptr<MasterInstance> &master : host.instances) {
        // What the instance's useItems answers: the page warns before deleting them.
        json uses = json::array();
        for (uint32_t id : host.usedItems(*master)) uses.push_back(itemIdText(id));
        instances.push_back(
            {{"index", ++index}, {"name", pickerName(*master)}, {"server", master->server}, {"uses", std::move(uses)}});
    }
    json state = {
        {"items", std::move(items)}, {"selection", std::move(selection)}, {"instances", std::move(instances)}};
    Panel *panel = visiblePanel(host);
    state["panel"] = panel != nullptr ? panelState(*panel) : json(nullptr);
    json rows = json::array();
    if (panel != nullptr && panel->state.isOpen) {
        int row = 0;
        for (const std::string &name : itemNames(*panel)) {
            bool known = false;
            for (const Item &item : scene.items) known = known || item.name == name;
            rows.push_back({{"row", row++}, {"name", name}, {"missing", name.empty() || !known}});
        }
    }
    state["editorItems"] = std::move(rows);
    return state;
}

} // namespace emu
