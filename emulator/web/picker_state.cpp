// The Picker pane: the export it shows, its buttons as JSON, and clicks.
#include "web/picker_state.h"

#include <cstdio>
#include <unordered_set>

#include "loader/instance_picker.h"
#include "picker/picker_reader.h"
#include "session/editor_screen.h"
#include "session/session.h"
#include "ui/panel_surface.h"
#include "web/content_path.h"
#include "web/session_state.h"

namespace emu {

namespace {

using json = nlohmann::json;

// The shown editor panel: the one with an "Export" button.
const Panel *editorPanel(const Session &host) {
    const Panel *panel = visiblePanel(host);
    if (panel == nullptr || !panel->state.isOpen) return nullptr;
    for (const std::unique_ptr<Control> &control : panel->state.controls)
        if (control->label == kExportLabel && control->kind == ControlKind::Button) return panel;
    return nullptr;
}

// Everything the export reads: the pickers the instances hold, the panel
// they are exported from, and the names and Schematic places of the items.
std::string exportKey(Session &host, const Panel &panel) {
    std::string key = savedPickers(host);
    char line[96];
    std::snprintf(line, sizeof line, "%p %d %d\n", static_cast<const void *>(&panel), panel.framebuffer.width(),
                  panel.framebuffer.height());
    key += line;
    for (const Item &item : host.scene.items) {
        double x = 0, y = 0;
        host.scene.schemaPos(item, x, y);
        std::snprintf(line, sizeof line, "%08X %.17g %.17g ", item.id, x, y);
        key += line;
        key += item.name;
        key += '\n';
    }
    return key;
}

json colour(const PickerColour &c) { return json::array({c.r, c.g, c.b}); }

} // namespace

void PickerPane::refresh(Session &host) {
    if (!file_.empty()) return;
    const Panel *panel = editorPanel(host);
    if (panel == nullptr || host.firstPicker() == nullptr) {
        key_.clear();
        shown_ = false;
        error_.clear();
        return;
    }
    std::string key = exportKey(host, *panel);
    if (key == key_) return;
    key_ = std::move(key);
    size_t messages = host.messages.size();
    std::string bytes, error;
    PickerFile read;
    bool done = exportedPicker(host, *host.firstPicker(), bytes, error) && readPicker(bytes, "the export", read, error);
    if (host.messages.size() > messages) host.messages.resize(messages);
    shown_ = done;
    error_ = done ? std::string() : error;
    if (done) picker_ = std::move(read);
}

bool PickerPane::open(const std::string &contentDir, const std::string &name, std::string &message) {
    if (name.empty()) {
        file_.clear();
        key_.clear();
        shown_ = false;
        return true;
    }
    std::string full;
    if (!contentFilePath(contentDir, name, full, message)) return false;
    PickerFile read;
    if (!readPickerFile(full, read, message)) {
        // The reader names the file by its full path; the page knows it by its name.
        if (message.compare(0, full.size(), full) == 0) message = name + message.substr(full.size());
        return false;
    }
    file_ = name;
    key_.clear();
    error_.clear();
    shown_ = true;
    picker_ = std::move(read);
    return true;
}

bool PickerPane::click(Session &host, int tab, int button, bool add, std::string &message) {
    if (!shown_ || tab < 0 || static_cast<size_t>(tab) >= picker_.tabs.size()) {
        message = "the picker has no tab " + std::to_string(tab + 1);
        return false;
    }
    const PickerTab &shownTab = picker_.tabs[static_cast<size_t>(tab)];
    if (button < 0 || static_cast<size_t>(button) >= shownTab.items.size()) {
        message = "tab \"" + shownTab.name + "\" of the picker has no button " + std::to_string(button + 1);
        return false;
    }
    // The command the picker tool sends; a name no item has selects
    // nothing, and Layout shows its message.
    host.selectByName(shownTab.items[static_cast<size_t>(button)].name, add);
    return true;
}

json PickerPane::state(const Session &host) const {
    if (!shown_) {
        if (error_.empty() && file_.empty()) return nullptr;
        return {
            {"source", file_.empty() ? "editor" : "file"}, {"file", file_}, {"error", error_}, {"tabs", json::array()}};
    }
    std::unordered_set<std::string> names;
    for (const Item &item : host.scene.items) names.insert(item.name);
    json tabs = json::array();
    for (const PickerTab &tab : picker_.tabs) {
        json buttons = json::array();
        for (const PickerItem &item : tab.items)
            buttons.push_back({{"x", item.x},
                               {"y", item.y},
                               {"w", item.w},
                               {"h", item.h},
                               {"ncol", colour(item.ncol)},
                               {"scol", colour(item.scol)},
                               {"text", item.text},
                               {"name", item.name},
                               {"broken", item.name.empty() || names.count(item.name) == 0}});
        tabs.push_back({{"name", tab.name}, {"buttons", std::move(buttons)}});
    }
    return {{"source", file_.empty() ? "editor" : "file"},
            {"file", file_},
            {"character", picker_.character},
            {"error", nullptr},
            {"tabs", std::move(tabs)}};
}

} // namespace emu
