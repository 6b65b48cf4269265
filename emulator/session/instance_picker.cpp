// Reading an instance's picker back through its save function, and exporting
// it through the editor panel into a temporary file that is read back.
#include "session/instance_picker.h"

#include <cstdlib>
#include <filesystem>

#include "files/input_file.h"
#include "picker/picker_reader.h"
#include "scene/text_blocks.h"
#include "session/editor_screen.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_state.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

// An LWSaveState that keeps, of what a save function writes, the blocks a
// StoredPicker is made of: the top-level "name", and per top-level "tab" its
// "name" and the values of the "id" blocks in its "itemid". It reads as the
// text form would read back: values count only in a leaf, a block opened in
// a leaf is dropped, a name is a leaf's first value when that is a string
// (cut to what a name buffer holds), an ID a leaf's first value when that
// is a number.
class PickerRecorder {
  public:
    explicit PickerRecorder(StoredPicker &picker) : picker_(picker) {
        state_ = {
            .ioMode = LWIO_ASCII,
            .writeData = this,
            .beginBlk = beginBlk,
            .endBlk = endBlk,
            .writeStr = writeStr,
            .writeI4 = writeI4,
            .writeU4 = writeU4,
            .depth = depth,
        };
    }
    const LWSaveState *state() const { return &state_; }

  private:
    // What a block is to the picker.
    enum Role : uint8_t { Other, CharacterName, Tab, TabName, ItemIds, ItemId };
    struct Open {
        bool leaf;
        bool dropped;
        bool hasValue = false; // a first value was written
        Role role = Other;
    };

    static PickerRecorder &of(void *self) { return *static_cast<PickerRecorder *>(self); }

    Role roleOf(std::string_view token) const {
        Role parent = open_.empty() ? Other : open_.back().role;
        if (open_.empty()) return token == "name" ? CharacterName : token == "tab" ? Tab : Other;
        if (open_.size() == 1 && parent == Tab) return token == "name" ? TabName : token == "itemid" ? ItemIds : Other;
        if (open_.size() == 2 && parent == ItemIds && token == "id") return ItemId;
        return Other;
    }

    static void beginBlk(void *self, const LWBlockIdent *ident, int leaf) {
        PickerRecorder &recorder = of(self);
        std::vector<Open> &open = recorder.open_;
        if (ident == nullptr || (!open.empty() && (open.back().leaf || open.back().dropped))) {
            open.push_back({false, true});
            return;
        }
        Role role = recorder.roleOf(ident->token != nullptr ? ident->token : "");
        open.push_back({leaf != 0, false, false, role});
        if (role == Tab) recorder.picker_.tabs.emplace_back();
        if (role == CharacterName) recorder.picker_.character.clear();
        if (role == TabName) recorder.picker_.tabs.back().name.clear();
    }
    static void endBlk(void *self) {
        if (!of(self).open_.empty()) of(self).open_.pop_back();
    }
    // The open leaf, when the value is its first; null otherwise.
    Open *firstValue() {
        if (open_.empty() || !open_.back().leaf || open_.back().dropped) return nullptr;
        Open &leaf = open_.back();
        bool first = !leaf.hasValue;
        leaf.hasValue = true;
        return first ? &leaf : nullptr;
    }
    static void writeStr(void *self, const char *text) {
        PickerRecorder &recorder = of(self);
        Open *leaf = recorder.firstValue();
        if (leaf == nullptr) return;
        std::string_view value = text != nullptr ? text : "";
        value = value.substr(0, kNameBufferSize - 1);
        if (leaf->role == CharacterName) recorder.picker_.character = value;
        if (leaf->role == TabName) recorder.picker_.tabs.back().name = value;
    }
    static void writeNumber(void *self, uint32_t value, int count) {
        PickerRecorder &recorder = of(self);
        Open *leaf = count > 0 ? recorder.firstValue() : nullptr;
        if (leaf != nullptr && leaf->role == ItemId) recorder.picker_.tabs.back().items.push_back(value);
    }
    static void writeI4(void *self, const int32_t *values, int count) {
        if (values != nullptr) writeNumber(self, static_cast<uint32_t>(values[0]), count);
    }
    static void writeU4(void *self, const uint32_t *values, int count) {
        if (values != nullptr) writeNumber(self, values[0], count);
    }
    static int depth(void *self) { return static_cast<int>(of(self).open_.size()); }

    StoredPicker &picker_;
    std::vector<Open> open_;
    LWSaveState state_;
};

Control *exportButton(const Session &session, Panel *&shown) {
    for (Panel *panel : session.screen.panels()) {
        if (!panel->state.isOpen) continue;
        for (const std::unique_ptr<Control> &control : panel->state.controls)
            if (control->label == kExportLabel && control->kind == ControlKind::Button) {
                shown = panel;
                return control.get();
            }
    }
    return nullptr;
}

bool wroteExport(const std::string &path, std::string &error) {
    std::error_code failed;
    if (std::filesystem::exists(path, failed)) return true;
    error = "pressing \"Export\" wrote no file";
    return false;
}

} // namespace

StoredPicker storedPicker(MasterInstance &master) {
    StoredPicker read;
    if (master.funcs.save != nullptr) {
        PickerRecorder recorder(read);
        master.funcs.save(master.instance, recorder.state());
    }
    return read;
}

bool readExport(Session &session, MasterInstance &master, const std::function<bool(const std::string &path)> &read,
                std::string &error, const std::string &folder) {
    Panel *panel = nullptr;
    Control *button = exportButton(session, panel);
    bool opened = false;
    if (button == nullptr) {
        session.openOptions(&master);
        button = exportButton(session, panel);
        opened = button != nullptr;
    }
    if (button == nullptr) {
        error = "the editor panel has no \"Export\" button";
        return false;
    }

    std::string folderTemplate = (std::filesystem::temp_directory_path() / "tessarune-export-XXXXXX").string();
    if (folder.empty() && ::mkdtemp(folderTemplate.data()) == nullptr) {
        error = "cannot make a temporary folder for the export";
        if (opened) closePanel(*panel);
        return false;
    }
    std::string path = (std::filesystem::path(folder.empty() ? folderTemplate : folder) / "picker.xml").string();

    // Only the full name is answered, so the folder the requester starts in
    // next time stays the user's.
    auto previousAnswer = std::move(session.answerFileRequest);
    session.answerFileRequest = [&path](LWFileReqLocal &request) {
        if (request.fullName == nullptr || request.bufLen <= 0 || path.size() >= static_cast<size_t>(request.bufLen))
            return false;
        path.copy(request.fullName, path.size());
        request.fullName[path.size()] = '\0';
        return true;
    };
    size_t before = session.messages.size();
    pressControl(*button);
    session.answerFileRequest = std::move(previousAnswer);

    bool done = true;
    for (size_t i = before; i < session.messages.size(); ++i)
        if (session.messages[i].kind == "error") {
            error = "the export failed: " + session.messages[i].text;
            done = false;
        }
    if (done) done = wroteExport(path, error) && read(path);
    std::error_code ignored;
    if (folder.empty())
        std::filesystem::remove_all(folderTemplate, ignored);
    else
        std::filesystem::remove(path, ignored);
    if (opened && panel->state.isOpen) closePanel(*panel);
    return done;
}

bool exportedPicker(Session &session, MasterInstance &master, std::string &bytes, std::string &error,
                    const std::string &folder) {
    auto read = [&](const std::string &path) { return readInputFile(path, bytes, error, kMaxPickerFileBytes); };
    return readExport(session, master, read, error, folder);
}

} // namespace emu
