#include "app/run_command.h"

#include <cstdio>
#include <filesystem>

#include "app/command_guard.h"
#include "app/command_output.h"
#include "app/session_setup.h"
#include "script/session_player.h"

namespace emu {

namespace {

struct RunOptions {
    std::string script;
    std::string out = ".";
    bool verbose = false;
    bool quiet = false;
};

bool runScript(const RunOptions &options, std::string &error) {
    Script script;
    if (!readScriptFile(options.script, script, error)) return false;
    std::error_code ignored;
    std::string folder = std::filesystem::absolute(options.script, ignored).parent_path().string();
    std::filesystem::create_directories(options.out, ignored);
    Session session;
    if (!startSession(session, folder, error)) return false;
    SessionPlayer player(session,
                         PlayOptions{.inputDir = folder, .outputDir = options.out, .verbose = options.verbose});
    bool played = player.play(script, error);
    if (!options.quiet)
        for (const std::string &line : player.report()) std::printf("%s\n", line.c_str());
    if (played)
        printSuccess(options.quiet, options.script + ": " + std::to_string(script.steps.size()) + " steps played");
    return played;
}

} // namespace

void addRunCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "run", "Play a session script: one user action or check per line (load, save, select, add-master, open, "
               "press, type, toggle, answer-color, answer-file, mouse, drag, key, export, snapshot, expect ...; see "
               "the README). The whole script is checked before anything runs. Scenes are read relative to the "
               "script's folder, files are written relative to --out. Prints the files written on stdout, then "
               "\"SCRIPT: N steps played\" on stderr.\n\nSteps:\n" +
                   scriptSynopsis());
    static RunOptions options;
    command->add_option("SCRIPT", options.script, "session script (.tess)")->required();
    command->add_option("--out", options.out,
                        "folder for the files the script writes (default: the current one); a written path that is "
                        "absolute or climbs out of it with \"..\" is refused before anything runs");
    auto *verbose = command->add_flag("--verbose,-v", options.verbose, "print every step as it is played");
    addQuietFlag(command, options.quiet)->excludes(verbose);
    command->callback([&exitCode] {
        runCommand("run", options.script, exitCode, [](std::string &error) { return runScript(options, error); });
    });
}

} // namespace emu
