#include "app/render_command.h"

#include <cstdio>
#include <filesystem>

#include "app/command_guard.h"
#include "app/command_output.h"
#include "app/session_setup.h"
#include "script/session_player.h"
#include "ui/panel_surface.h"
#include "ui/png_writer.h"

namespace emu {

namespace {

struct RenderOptions {
    std::string scene;
    std::string out;
    std::string script;
    std::string scriptOut = ".";
    bool quiet = false;
};

bool writePanel(const Raster &framebuffer, const std::string &out, std::string &error) {
    if (!isStandardOutput(out)) return writePng(framebuffer, out, error);
    std::vector<uint8_t> png = encodePng(framebuffer);
    if (png.empty()) {
        error = "cannot encode the panel as PNG";
        return false;
    }
    return writeStandardOutput(std::string_view(reinterpret_cast<const char *>(png.data()), png.size()), true, "PNG",
                               error);
}

bool render(const RenderOptions &options, std::string &error) {
    Script script;
    if (!options.script.empty() && !readScriptFile(options.script, script, error)) return false;
    std::error_code ignored;
    Session session;
    if (!startSession(session, std::filesystem::absolute(options.scene, ignored).parent_path().string(), error))
        return false;
    bool done = session.loadSceneFile(options.scene, error);
    MasterInstance *master = done ? session.firstPicker() : nullptr;
    if (done && master == nullptr) {
        error = options.scene + ": the scene holds no Tessarune picker";
        done = false;
    }
    if (done) session.openOptions(master);
    if (done && !options.script.empty()) {
        std::string folder = std::filesystem::absolute(options.script, ignored).parent_path().string();
        std::filesystem::create_directories(options.scriptOut, ignored);
        SessionPlayer player(session,
                             PlayOptions{.inputDir = folder, .outputDir = options.scriptOut, .verbose = false});
        done = player.play(script, error);
        if (!options.quiet)
            for (const std::string &line : player.report()) std::printf("%s\n", line.c_str());
    }
    if (done) {
        Panel *panel = session.shownPanel();
        if (panel == nullptr && !session.screen.panels().empty()) panel = session.screen.panels().back();
        if (panel == nullptr) {
            error = "the editor panel did not open";
            done = false;
        } else {
            done = writePanel(panel->framebuffer, options.out, error);
        }
    }
    if (done) printSuccess(options.quiet, "panel written: " + outputName(options.out));
    return done;
}

} // namespace

void addRenderCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "render", "Open the editor panel on the picker of the scene's first Tessarune instance, play a session "
                  "script if one is given (see `tessarune run --help`), and write the panel as a PNG image "
                  "(454 x 540). Prints \"panel written: OUT\" on stderr when done.");
    static RenderOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file, either form, holding a Tessarune picker")
        ->required();
    command->add_option("OUT", options.out, "PNG file to write; - for standard output (not a terminal)")->required();
    command->add_option("--script", options.script, "session script to play after the panel opened");
    command->add_option("--out", options.scriptOut,
                        "folder for the files the script writes (default: the current one); the script's paths "
                        "stay inside it");
    addQuietFlag(command, options.quiet);
    command->callback([&exitCode] {
        runCommand("render", options.scene, exitCode, [](std::string &error) { return render(options, error); });
    });
}

} // namespace emu
