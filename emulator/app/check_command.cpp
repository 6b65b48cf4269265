// The check command. Each Tessarune instance's picker is read back through
// its save function (tab names, item IDs) and exported through its editor
// (the button places), then checked against the scene's items. The report
// goes to stdout, as lines or as one JSON document.
#include "app/check_command.h"

#include <cstdio>
#include <filesystem>

#include "app/picker_report.h"
#include "app/session_setup.h"
#include "loader/instance_picker.h"
#include "picker/picker_reader.h"
#include "session/editor_screen.h"

namespace emu {

namespace {

constexpr int kBroken = 1;     // a missing or ambiguous item
constexpr int kNotChecked = 2; // the scene could not be read, or holds no picker

struct CheckOptions {
    std::string scene;
    bool json = false;
};

int check(const CheckOptions &options, std::string &error) {
    Session session;
    std::error_code ignored;
    if (!startSession(session, std::filesystem::absolute(options.scene, ignored).parent_path().string(), error) ||
        !session.loadSceneFile(options.scene, error))
        return kNotChecked;
    SceneNames names(session.scene);
    std::vector<PickerCheck> checks;
    for (const std::unique_ptr<MasterInstance> &master : session.instances) {
        if (master->server != kServerName || master->instance == nullptr) continue;
        StoredPicker stored;
        if (!storedPicker(*master, stored, error)) break;
        std::string bytes;
        PickerFile exported;
        if (!exportedPicker(session, *master, bytes, error) || !readPicker(bytes, "the export", exported, error)) break;
        checks.push_back(checkPicker(names, stored, &exported));
    }
    if (!error.empty()) {
        error = options.scene + ": " + error;
        return kNotChecked;
    }
    if (checks.empty()) {
        error = options.scene + ": the scene holds no Tessarune picker";
        return kNotChecked;
    }
    std::string report = options.json ? checkReportJson(options.scene, checks) : checkReportText(checks);
    std::fwrite(report.data(), 1, report.size(), stdout);
    size_t errors = 0;
    for (const PickerCheck &picker : checks) errors += picker.errors();
    return errors > 0 ? kBroken : 0;
}

} // namespace

void addCheckCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "check", "List, per picker and tab, the items that are missing from the scene, listed twice (duplicate), or "
                 "named like other scene items (ambiguous: selectByName cannot tell them apart), and the buttons "
                 "that lie exactly on one another in the export. Exit status 1 when an item is missing or "
                 "ambiguous (duplicates and overlaps are warnings), 2 when the scene cannot be read or holds no "
                 "Tessarune picker.");
    static CheckOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file, text (LWSC) or binary (LWSB)")->required();
    command->add_flag("--json", options.json, "print the same as one JSON document");
    command->callback([&exitCode] {
        std::string error;
        exitCode = check(options, error);
        if (!error.empty()) std::fprintf(stderr, "tessarune check: %s\n", error.c_str());
    });
}

} // namespace emu
