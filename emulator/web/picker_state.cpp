// The Picker pane: the export it shows, its buttons as JSON, and clicks.
#include "web/picker_state.h"

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "picker/picker_reader.h"
#include "session/editor_screen.h"
#include "session/instance_picker.h"
#include "session/panel_reader.h"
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
    if (host.firstPicker() == nullptr) return now;
    now.pickers = view.pickers();
    now.modules.reserve(host.instances.size());
    for (const std::unique_ptr<MasterInstance> &master : host.instances)
        now.modules.push_back(master->server == kServerName && master->instance != nullptr);
    now.items = view.itemsGeneration();
    if (const Panel *panel = editorPanel(host)) {
        now.panel = panel;
        now.width = panel->framebuffer.width();
        now.height = panel->framebuffer.height();
    }
    return now;
}

PickerPane::Source PickerPane::sourceFor(const Inputs &now) const {
    if (now.panel != nullptr) return Source{true, editorInstance_};
    auto usable = [&](size_t index) { return index >= 1 && index <= now.modules.size() && now.modules[index - 1]; };
    if (usable(chosen_)) return Source{false, chosen_};
    for (size_t index = 1; index <= now.modules.size(); ++index)
        if (usable(index)) return Source{false, index};
    return Source{};
}

bool PickerPane::stale(const Inputs &now) const {
    if (!file_.empty()) return false;
    Source source = sourceFor(now);
    if (!source.editor && source.instance == 0) return false;
    return !exportedAny_ || !(now == exported_) || !(source == exportedSource_);
}

void PickerPane::clear() {
    if (shown_ || !error_.empty()) {
        generation_ += 1;
        buttonsGeneration_ += 1;
    }
    shown_ = false;
    error_.clear();
    exportedAny_ = false;
}

void PickerPane::follow(Session &host, const Inputs &now, bool exportNow) {
    if (!file_.empty()) return;
    // The editor's tab list as drawn: a click on a tab row changes nothing
    // the export writes, yet the pane follows it.
    EditorTabs tabs;
    if (now.panel != nullptr) {
        tabs.visible = tabNames(*now.panel);
        tabs.current = highlightedTab(*now.panel);
        // No row is highlighted until one is pressed; the name field shows
        // the current tab's name all along.
        for (const std::unique_ptr<Control> &control : now.panel->state.controls)
            if (!tabs.current && control->label == kTabNameLabel && control->kind == ControlKind::Edit)
                tabs.current = control->text;
    }
    if (!(tabs == editorTabs_)) {
        editorTabs_ = std::move(tabs);
        generation_ += 1;
    }
    Source source = sourceFor(now);
    if (!source.editor && source.instance == 0) return clear();
    if (exportNow && stale(now)) runExport(host, now, source);
}

void PickerPane::openingEditor(const Session &host, int instance) {
    // While an editor is open, opening one on another instance changes nothing.
    if (editorPanel(host) == nullptr) editorInstance_ = instance > 0 ? static_cast<size_t>(instance) : 0;
}

void PickerPane::runExport(Session &host, const Inputs &now, const Source &source) {
    exported_ = now;
    exportedSource_ = source;
    exportedAny_ = true;
    generation_ += 1;
    buttonsGeneration_ += 1;
    MasterInstance *master = source.editor ? host.firstPicker() : host.instances[source.instance - 1].get();
    std::string bytes, error;
    PickerFile read;
    if (!source.editor) {
        // The editor gives a picker without tabs one as it opens on it: the
        // pane, which only looks, shows it as it is.
        StoredPicker stored = storedPicker(*master);
        if (stored.tabs.empty()) {
            shown_ = true;
            error_.clear();
            picker_ = PickerFile{stored.character, {}};
            return;
        }
    }
    exports_ += 1;
    if (folder_.empty()) folder_ = scratchFolder();
    size_t messages = host.messages.size();
    bool done = exportedPicker(host, *master, bytes, error, folder_) && readPicker(bytes, "the export", read, error);
    if (host.messages.size() > messages) host.messages.resize(messages);
    shown_ = done;
    error_ = done ? std::string() : error;
    if (done) picker_ = std::move(read);
}

bool PickerPane::open(const Session &host, const std::string &contentDir, const std::string &name, int instance,
                      std::string &message) {
    if (!name.empty() && instance != 0) {
        message = "the pane shows a file or an instance, not both";
        return false;
    }
    if (instance != 0) {
        size_t index = static_cast<size_t>(instance);
        if (index > host.instances.size() || host.instances[index - 1]->server != kServerName ||
            host.instances[index - 1]->instance == nullptr) {
            message = "the scene has no Tessarune instance " + std::to_string(index);
            return false;
        }
        chosen_ = index;
    }
    if (name.empty()) {
        // Shown again once exported afresh.
        if (!file_.empty()) {
            file_.clear();
            clear();
        }
        generation_ += 1;
        buttonsGeneration_ += 1;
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
    buttonsGeneration_ += 1;
    return true;
}

int PickerPane::editorTab() const {
    if (!file_.empty() || !exportedSource_.editor || !editorTabs_.current) return -1;
    const std::vector<std::string> &visible = editorTabs_.visible;
    const std::vector<PickerTab> &tabs = picker_.tabs;
    // The list's visible rows stand where their names match the tabs in a run.
    for (size_t top = 0; top + visible.size() <= tabs.size(); ++top) {
        size_t matched = 0;
        while (matched < visible.size() && tabs[top + matched].name == visible[matched]) ++matched;
        if (matched < visible.size()) continue;
        for (size_t row = 0; row < visible.size(); ++row)
            if (visible[row] == *editorTabs_.current) return static_cast<int>(top + row);
    }
    // The export is behind the list: the first tab of that name.
    for (size_t index = 0; index < tabs.size(); ++index)
        if (tabs[index].name == *editorTabs_.current) return static_cast<int>(index);
    return -1;
}

bool PickerPane::click(Session &host, int tab, int button, bool add, std::string &message) {
    if (!shown_ || tab < 0 || static_cast<size_t>(tab) >= picker_.tabs.size()) {
        message = "the picker has no tab " + std::to_string(static_cast<long long>(tab) + 1);
        return false;
    }
    const PickerTab &shownTab = picker_.tabs[static_cast<size_t>(tab)];
    if (button < 0 || static_cast<size_t>(button) >= shownTab.items.size()) {
        message = "tab \"" + shownTab.name + "\" of the picker has no button " +
                  std::to_string(static_cast<long long>(button) + 1);
        return false;
    }
    // The command the picker tool sends; a name no item has selects
    // nothing, and Layout shows its message.
    host.selectByName(shownTab.items[static_cast<size_t>(button)].name, add);
    return true;
}

std::string PickerPane::state(const SessionView &view) const {
    const char *source = !file_.empty() ? "file" : exportedSource_.editor ? "editor" : "instance";
    json instance = nullptr;
    if (file_.empty() && exportedSource_.instance != 0) instance = exportedSource_.instance;
    json value = {{"source", source},
                  {"file", file_},
                  {"instance", std::move(instance)},
                  {"chosen", chosen_},
                  {"tab", nullptr}};
    if (!shown_) {
        if (error_.empty() && file_.empty()) return "null";
        value["error"] = error_;
        value["tabs"] = json::array();
        return value.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // The buttons, by far the most of it, are written again only when they
    // or the scene's names changed, not as the editor's current tab does.
    if (buttonsTextGeneration_ != buttonsGeneration_ || buttonsTextNames_ != view.namesGeneration()) {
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
        buttonsText_ = tabs.dump(-1, ' ', false, json::error_handler_t::replace);
        buttonsTextGeneration_ = buttonsGeneration_;
        buttonsTextNames_ = view.namesGeneration();
    }
    int current = editorTab();
    if (current >= 0) value["tab"] = current;
    value["character"] = picker_.character;
    value["error"] = nullptr;
    // Keys are written in their order, and "tabs" is the last of them.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    text.pop_back();
    text += ",\"tabs\":";
    text += buttonsText_;
    text += '}';
    return text;
}

} // namespace emu
