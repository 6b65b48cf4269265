// The Picker pane: the export it shows, its buttons as JSON, and clicks.
#include "web/picker_state.h"

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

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

// A folder of the pane's own for its exports, in memory where the system
// offers one: the module writes each export durably (fsync and rename), and
// on a disk that costs milliseconds the pane has no use for.
std::string scratchFolder() {
    std::error_code failed;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, failed) || ::access(base.c_str(), W_OK) != 0)
        base = std::filesystem::temp_directory_path(failed);
    std::string folder = (base / "tessarune-pane-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return {};
    return folder;
}

json colour(const PickerColour &c) { return json::array({c.r, c.g, c.b}); }

} // namespace

PickerPane::~PickerPane() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

PickerPane::Inputs PickerPane::inputs(const Session &host, const SessionView &view) {
    Inputs now;
    const Panel *panel = editorPanel(host);
    if (panel == nullptr || host.firstPicker() == nullptr) return now;
    now.pickers = view.pickers();
    now.panel = panel;
    now.width = panel->framebuffer.width();
    now.height = panel->framebuffer.height();
    now.items = view.itemsGeneration();
    return now;
}

bool PickerPane::stale(const Inputs &now) const {
    return file_.empty() && now.panel != nullptr && (!exportedAny_ || !(now == exported_));
}

void PickerPane::clear() {
    if (shown_ || !error_.empty()) generation_ += 1;
    shown_ = false;
    error_.clear();
    exportedAny_ = false;
}

void PickerPane::follow(Session &host, const Inputs &now, bool exportNow) {
    if (!file_.empty()) return;
    if (now.panel == nullptr) return clear();
    if (exportNow && stale(now)) runExport(host, now);
}

void PickerPane::runExport(Session &host, const Inputs &now) {
    exported_ = now;
    exportedAny_ = true;
    exports_ += 1;
    generation_ += 1;
    if (folder_.empty()) folder_ = scratchFolder();
    size_t messages = host.messages.size();
    std::string bytes, error;
    PickerFile read;
    bool done = exportedPicker(host, *host.firstPicker(), bytes, error, folder_) &&
                readPicker(bytes, "the export", read, error);
    if (host.messages.size() > messages) host.messages.resize(messages);
    shown_ = done;
    error_ = done ? std::string() : error;
    if (done) picker_ = std::move(read);
}

bool PickerPane::open(const std::string &contentDir, const std::string &name, std::string &message) {
    if (name.empty()) {
        file_.clear();
        clear();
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
    exportedAny_ = false;
    error_.clear();
    shown_ = true;
    picker_ = std::move(read);
    generation_ += 1;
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

std::string PickerPane::state(const SessionView &view) const {
    json value;
    if (!shown_) {
        if (error_.empty() && file_.empty()) return "null";
        value = {
            {"source", file_.empty() ? "editor" : "file"}, {"file", file_}, {"error", error_}, {"tabs", json::array()}};
    } else {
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
                                   {"broken", item.name.empty() || !view.hasItemNamed(item.name)}});
            tabs.push_back({{"name", tab.name}, {"buttons", std::move(buttons)}});
        }
        value = {{"source", file_.empty() ? "editor" : "file"},
                 {"file", file_},
                 {"character", picker_.character},
                 {"error", nullptr},
                 {"tabs", std::move(tabs)}};
    }
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace emu
