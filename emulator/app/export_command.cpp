// The export command. It loads the scene with its Tessarune instances, opens
// the editor on the first instance's picker as the interface's options entry
// does, and presses its "Export" button with the save requester answered by
// OUT.xml. Errors the module shows through "Info Messages 2" go to stderr and
// make the command fail; items of the picker no longer in the scene, and
// those whose name the export cannot hold, are warned about on stderr. OUT
// "-" is answered with a file in a private folder, copied to stdout.
#include "app/export_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/command_guard.h"
#include "app/command_output.h"
#include "app/picker_report.h"
#include "app/session_setup.h"
#include "files/written_file_watch.h"
#include "services/layout_services.h"
#include "session/editor_screen.h"
#include "session/instance_picker.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

struct ExportOptions {
    std::string scene;
    std::string out;
    std::string content;
    bool quiet = false;
};

// The file names a deleted item with an empty name, as the module writes it,
// and leaves out the control bytes of a name; the user learns which items
// they were.
void printItemWarnings(const Session &session, MasterInstance &master) {
    StoredPicker stored = storedPicker(master);
    std::string warnings = missingItemWarnings(exportWarnings(session.scene, stored));
    std::fwrite(warnings.data(), 1, warnings.size(), stderr);
}

// The most entries of the answer's folder looked at to find the file the
// module wrote (it may add an extension to the answer).
constexpr size_t kMaxWatchedEntries = 100000;

// A private folder for the file copied to stdout, gone with the object.
struct PrivateFolder {
    std::string path;
    bool make(std::string &error) {
        std::error_code ignored;
        std::string pattern = (std::filesystem::temp_directory_path(ignored) / "tessarune-export-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = pattern + ": cannot make a folder for the export: " + std::strerror(errno);
            return false;
        }
        path = pattern;
        return true;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

bool copyToStandardOutput(const std::string &path, std::string &error) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot read the export back: " + std::strerror(errno);
        return false;
    }
    char chunk[1 << 16];
    bool copied = true;
    while (size_t got = std::fread(chunk, 1, sizeof chunk, file))
        if (!(copied = writeStandardOutput(std::string_view(chunk, got), false, "export", error))) break;
    std::fclose(file);
    return copied;
}

// `out` answers the requester; errors name `shown`. `written` is the file
// the module wrote, named as `out` names its folder.
bool writeExport(const ExportOptions &options, const std::string &out, const std::string &shown, std::string &written,
                 std::string &error) {
    if (out.size() >= static_cast<size_t>(kExportNameBufferSize)) {
        error = out.substr(0, 40) + "...: a name of " + std::to_string(out.size()) +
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
    WrittenFileWatch watch = watchWrittenFile(out, kMaxWatchedEntries);
    pressControl(*button);

    for (const Message &message : session.messages) {
        if (message.kind != "error") continue;
        if (!error.empty()) error += "\n";
        error += shown + ": " + message.text;
    }
    if (!error.empty()) return false;
    std::string name = writtenFileName(watch, kMaxWatchedEntries);
    if (name.empty()) {
        error = shown + ": pressing \"Export\" wrote no file";
        return false;
    }
    written = out.substr(0, out.rfind('/') + 1) + name;
    printItemWarnings(session, *master);
    return true;
}

bool runExport(const ExportOptions &options, std::string &error) {
    if (!isStandardOutput(options.out)) {
        std::string written;
        if (!writeExport(options, options.out, options.out, written, error)) return false;
        printSuccess(options.quiet, "picker exported: " + written);
        return true;
    }
    PrivateFolder folder;
    std::string written;
    if (!folder.make(error) || !writeExport(options, folder.path + "/picker.xml", "standard output", written, error) ||
        !copyToStandardOutput(written, error))
        return false;
    printSuccess(options.quiet, "picker exported: standard output");
    return true;
}

} // namespace

void addExportCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "export", "Write the scene's picker as a \"charSelectPanel\" XML file, as the editor's Export button does. "
                  "The picker is that of the first Tessarune instance of the scene; a scene without one is an "
                  "error. OUT.xml answers the file requester: \".xml\" is appended when the name holds neither "
                  "\".xml\" nor \".XML\" anywhere (case-sensitive, directories included) and is shorter than 256 "
                  "bytes; names of 260 bytes or more do not fit the requester. OUT \"-\" writes the XML to "
                  "standard output. Prints \"picker exported: NAME\" on stderr when done.");
    static ExportOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file (.lws, text or binary form)")->required();
    command->add_option("OUT", options.out, "file to write, e.g. picker.xml; - for standard output")->required();
    command->add_option("--content", options.content,
                        "Layout's content directory, where the requester starts (default: the scene's folder)");
    addQuietFlag(command, options.quiet);
    command->callback([&exitCode] {
        runCommand("export", options.scene, exitCode, [](std::string &error) { return runExport(options, error); });
    });
}

} // namespace emu
