// The preview command: reads a charSelectPanel file, draws the tab (or all
// tabs) with the buttons of the named items selected, marks the buttons
// that name no item of the scene when one is given, and writes the PNG.
#include "app/preview_command.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "app/command_output.h"
#include "app/session_setup.h"
#include "files/atomic_file.h"
#include "picker/picker_preview.h"
#include "picker/picker_reader.h"
#include "ui/png_writer.h"

namespace emu {

namespace {

struct PreviewCommandOptions {
    std::string picker;
    std::string out;
    std::string tab;
    bool all = false;
    std::vector<std::string> select;
    std::string scene;
    bool quiet = false;
};

bool sceneNames(const std::string &path, std::unordered_set<std::string> &names, std::string &error) {
    Session session;
    std::error_code ignored;
    if (!startSession(session, std::filesystem::absolute(path, ignored).parent_path().string(), error, false))
        return false;
    if (!session.loadSceneFile(path, error)) return false;
    for (const Item &item : session.scene.items) names.insert(item.name);
    return true;
}

// Only the tab drawn keeps its items (every tab with --all); the others
// give the strip their names. A large picker is read in the memory of the
// tab it shows.
bool readShown(const PreviewCommandOptions &options, PickerFile &picker, std::string &error) {
    if (options.all) return readPickerFile(options.picker, picker, error);
    size_t shown = SIZE_MAX;
    std::vector<PickerItem> items;
    auto keepShown = [&](size_t index, PickerTab &tab) {
        if (shown != SIZE_MAX || !(options.tab.empty() || tab.name == options.tab)) return;
        shown = index;
        items = std::move(tab.items);
    };
    PickerFile read;
    if (!readPickerTabs(options.picker, options.picker, read, keepShown, error)) return false;
    if (shown != SIZE_MAX) read.tabs[shown].items = std::move(items);
    picker = std::move(read);
    return true;
}

bool preview(const PreviewCommandOptions &options, std::string &error) {
    PickerFile picker;
    if (!readShown(options, picker, error)) return false;
    PreviewOptions drawing;
    drawing.tab = options.tab;
    drawing.all = options.all;
    drawing.listButtons = false;
    drawing.selected.insert(options.select.begin(), options.select.end());
    std::unordered_set<std::string> names;
    if (!options.scene.empty()) {
        if (!sceneNames(options.scene, names, error)) return false;
        drawing.sceneNames = &names;
    }
    Font font;
    if (!fontLoaded(font, error)) return false;
    Preview drawn;
    if (!drawPreview(picker, drawing, font, drawn, error)) {
        error = options.picker + ": " + error;
        return false;
    }
    std::vector<uint8_t> png = encodePng(drawn.image);
    if (png.empty()) {
        error = options.out + ": cannot encode the picture as PNG";
        return false;
    }
    std::string_view bytes(reinterpret_cast<const char *>(png.data()), png.size());
    if (isStandardOutput(options.out) ? !writeStandardOutput(bytes, true, "PNG", error)
                                      : !replaceFile(options.out, bytes, error))
        return false;
    printSuccess(options.quiet, "picker drawn: " + outputName(options.out) + " (" +
                                    std::to_string(drawn.image.width()) + " x " + std::to_string(drawn.image.height()) +
                                    ")");
    return true;
}

} // namespace

void addPreviewCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "preview", "Draw an exported picker (a \"charSelectPanel\" XML file) as the picker tool shows it: the tab "
                   "headers with the shown tab marked, then the tab's buttons at their places in their colours, "
                   "with their texts. The first tab unless --tab or --all says otherwise. Prints \"picker drawn: "
                   "OUT (W x H)\" on stderr when done.");
    static PreviewCommandOptions options;
    command->add_option("PICKER", options.picker, "charSelectPanel XML file, e.g. written by `tessarune export`")
        ->required();
    command->add_option("OUT", options.out, "PNG file to write; - for standard output (not a terminal)")->required();
    auto *tab = command->add_option("--tab", options.tab, "the tab to draw, by name");
    command->add_flag("--all", options.all, "draw every tab, one page below the other")->excludes(tab);
    command
        ->add_option("--select", options.select,
                     "draw the buttons of this item in their selection colour (scol); may be repeated")
        ->allow_extra_args(false);
    command->add_option("--scene", options.scene,
                        "a Layout scene: buttons whose item name is not in it are crossed out in red");
    addQuietFlag(command, options.quiet);
    command->callback([&exitCode] {
        std::string error;
        if (preview(options, error)) return;
        std::fprintf(stderr, "tessarune preview: %s\n", error.c_str());
        exitCode = 1;
    });
}

} // namespace emu
