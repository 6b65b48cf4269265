// The export command. It loads the scene with its Tessarune instances, opens
// the editor on the first instance's picker as the interface's options entry
// does, and presses its "Export" button with the save requester answered by
// OUT.xml. Errors the module shows through "Info Messages 2" go to stderr and
// make the command fail; items of the picker no longer in the scene are
// warned about on stderr.
#include "app/export_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/command_guard.h"
#include "app/picker_report.h"
#include "app/session_setup.h"
#include "loader/instance_picker.h"
#include "services/layout_services.h"
#include "session/editor_screen.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

struct ExportOptions {
    std::string scene;
    std::string out;
    std::string content;
};

// The file names a deleted item with an empty name, as the module writes it;
// the user learns which ones they were.
void printMissingItems(const Session &session, MasterInstance &master) {
    StoredPicker stored;
    std::string ignored;
    if (!storedPicker(master, stored, ignored)) return;
    std::string warnings = missingItemWarnings(checkPicker(SceneNames(session.scene), stored, nullptr));
    std::fwrite(warnings.data(), 1, warnings.size(), stderr);
}

bool runExport(const ExportOptions &options, std::string &error) {
    if (options.out.size() >= static_cast<size_t>(kExportNameBufferSize)) {
        error = options.out.substr(0, 40) + "...: a name of " + std::to_string(options.out.size()) +
                " bytes; the file requester holds at most " + std::to_string(kExportNameBufferSize - 1);
        return false;
    }
    Session session;
    std::error_code ignored;
    std::string content = !options.content.empty()
                              ? options.content
                              : std::filesystem::absolute(options.scene, ignored).parent_path().string();
    if (!startSession(session, content, error) || !session.loadSceneFile(options.scene, error)) return false;
    MasterInstance *master = session.firstPicker();
    if (master == nullptr) {
        error = options.scene + ": the scene holds no Tessarune picker (add the plug-in in Layout and save the scene)";
        return false;
    }
    std::string out = options.out;
    session.answerFileRequest = [out](LWFileReqLocal &request) { return fillFileRequest(out, request); };

    session.openOptions(master);
    Control *button = nullptr;
    for (Panel *panel : session.screen.panels())
        for (const std::unique_ptr<Control> &control : panel->state.controls)
            if (control->label == kExportLabel && control->kind == ControlKind::Button) button = control.get();
    if (button == nullptr) {
        error = session.modulePath() + ": the editor panel has no \"Export\" button";
        return false;
    }
    pressControl(*button);

    for (const Message &message : session.messages) {
        if (message.kind != "error") continue;
        if (!error.empty()) error += "\n";
        error += out + ": " + message.text;
    }
    if (error.empty()) printMissingItems(session, *master);
    return error.empty();
}

} // namespace

void addExportCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "export", "Write the scene's picker as a \"charSelectPanel\" XML file, as the editor's Export button does. "
                  "The picker is that of the first Tessarune instance of the scene; a scene without one is an "
                  "error. OUT.xml answers the file requester: \".xml\" is appended when the name holds neither "
                  "\".xml\" nor \".XML\" anywhere (case-sensitive, directories included) and is shorter than 256 "
                  "bytes; names of 260 bytes or more do not fit the requester. Prints nothing on success.");
    static ExportOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file (.lws, text or binary form)")->required();
    command->add_option("OUT", options.out, "file to write, e.g. picker.xml")->required();
    command->add_option("--content", options.content,
                        "Layout's content directory, where the requester starts (default: the scene's folder)");
    command->callback([&exitCode] {
        runCommand("export", options.scene, exitCode, [](std::string &error) { return runExport(options, error); });
    });
}

} // namespace emu
