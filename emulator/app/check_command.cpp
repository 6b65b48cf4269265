// The check command. Each Tessarune instance's picker is read back through
// its save function (tab names, item IDs) and exported through its editor
// (the button places), then checked against the scene's items. The report
// goes to stdout, as lines or as one JSON document. Given an earlier export,
// the first picker's export now is compared with it: scenes edited by hand
// or by other tools shift item IDs under the picker without telling it.
#include "app/check_command.h"

#include <cstdio>
#include <filesystem>

#include "app/picker_report.h"
#include "app/session_setup.h"
#include "picker/picker_reader.h"
#include "session/editor_screen.h"
#include "session/instance_picker.h"

namespace emu {

namespace {

constexpr int kBroken = 1;     // a missing or ambiguous item, or drift
constexpr int kNotChecked = 2; // the scene or the earlier export could not be read, or no picker

struct CheckOptions {
    std::string scene;
    std::string against; // an earlier export of the first picker
    bool json = false;
};

// The checks of one picker against its export now. Each tab of the export
// is checked as it is read with the stored tab in its place, so that the
// export is never held whole; overlaps are looked for only when the
// export's tabs pair up with the stored ones, else the picker is checked
// without places. Compared with an earlier export the whole export is
// read: tabs are matched across both.
bool checkExported(Session &session, MasterInstance &master, const SceneNames &names, const StoredPicker &stored,
                   const PickerFile *earlier, PickerCheck &check, std::string &error) {
    PickerFile exported;
    if (earlier != nullptr) {
        auto read = [&](const std::string &path) { return readPickerFile(path, "the export", exported, error); };
        if (!readExport(session, master, read, error)) return false;
        check = checkPicker(names, stored, &exported, earlier);
        return true;
    }
    PickerCheck byTab;
    byTab.character = stored.character;
    auto checkTab = [&](size_t t, PickerTab &tab) {
        if (t >= stored.tabs.size()) return;
        StoredPicker one{stored.character, {stored.tabs[t]}};
        PickerFile placed;
        placed.tabs.push_back(std::move(tab));
        byTab.tabs.push_back(std::move(checkPicker(names, one, &placed).tabs.front()));
    };
    auto read = [&](const std::string &path) { return readPickerTabs(path, "the export", exported, checkTab, error); };
    if (!readExport(session, master, read, error)) return false; // `exported` gets the tabs without their items
    check = exported.tabs.size() == stored.tabs.size() ? std::move(byTab) : checkPicker(names, stored, nullptr);
    return true;
}

// Every picker of the scene checked; the session is gone once this returns,
// so that the report is made in the memory the scene held.
bool checkScene(const CheckOptions &options, std::vector<PickerCheck> &checks, std::string &error) {
    Session session;
    std::error_code ignored;
    if (!startSession(session, std::filesystem::absolute(options.scene, ignored).parent_path().string(), error) ||
        !session.loadSceneFile(options.scene, error))
        return false;
    PickerFile earlier;
    if (!options.against.empty() && !readPickerFile(options.against, earlier, error)) return false;
    SceneNames names(session.scene);
    for (const std::unique_ptr<MasterInstance> &master : session.instances) {
        if (master->server != kServerName || master->instance == nullptr) continue;
        StoredPicker stored = storedPicker(*master);
        bool first = checks.empty();
        PickerCheck checked;
        if (!checkExported(session, *master, names, stored, first && !options.against.empty() ? &earlier : nullptr,
                           checked, error))
            break;
        checks.push_back(std::move(checked));
    }
    if (!error.empty()) {
        error = options.scene + ": " + error;
        return false;
    }
    return true;
}

int check(const CheckOptions &options, std::string &error) {
    std::vector<PickerCheck> checks;
    if (!checkScene(options, checks, error)) return kNotChecked;
    if (checks.empty()) {
        error = options.scene + ": the scene holds no Tessarune picker";
        return kNotChecked;
    }
    std::string report =
        options.json ? checkReportJson(options.scene, checks, options.against) : checkReportText(checks);
    std::fwrite(report.data(), 1, report.size(), stdout);
    size_t errors = 0;
    for (const PickerCheck &picker : checks) errors += picker.errors();
    return errors > 0 ? kBroken : 0;
}

} // namespace

void addCheckCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "check", "List, per picker and tab, the items that are missing from the scene, listed twice (duplicate), "
                 "named like other scene items (ambiguous: selectByName cannot tell them apart), or named with a "
                 "control byte that XML cannot hold (the export leaves it out), and the buttons that overlap in "
                 "the export. With --against, also the buttons of the first picker that select another item than "
                 "in that earlier export (drift), and the tabs and buttons gone or added since. Exit status 1 when "
                 "an item is missing, ambiguous or named with a control byte or a button drifted (duplicates, "
                 "overlaps and what is gone or added are warnings), 2 when the scene or the earlier export cannot "
                 "be read, the scene holds no Tessarune picker, the report cannot be written or the command line "
                 "is wrong.");
    static CheckOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file, text (LWSC) or binary (LWSB)")->required();
    command->add_option("--against", options.against,
                        "an earlier export (charSelectPanel XML) of the scene's first Tessarune picker to compare "
                        "its export now with: tabs by name, buttons by their order in the tab");
    command->add_flag("--json", options.json, "print the same as one JSON document");
    command->callback([&exitCode] {
        std::string error;
        exitCode = check(options, error);
        if (!error.empty()) std::fprintf(stderr, "tessarune check: %s\n", error.c_str());
    });
}

} // namespace emu
