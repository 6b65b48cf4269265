// The `tessarune` command: the Layout emulator driven from the command line.
// Exit status 0 on success, 1 when the work failed, 2 for a usage error
// (printed with the command's usage); `check` has its own 1 and 2.
#include <CLI/CLI.hpp>

#include <app/version.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/check_command.h"
#include "app/convert_command.h"
#include "app/export_command.h"
#include "app/info_command.h"
#include "app/preview_command.h"
#include "app/render_command.h"
#include "app/run_command.h"
#include "app/serve_command.h"
#include "files/mapped_input.h"
#include "files/quoted_text.h"

namespace {

constexpr int kUsageError = 2;

// The usage line of `command` and where to read more, after the error.
void printUsageError(const CLI::App &app, const CLI::App *command, const std::string &message) {
    std::string name = command != nullptr ? "tessarune " + command->get_name() : "tessarune";
    CLI::Formatter formatter;
    std::fprintf(stderr, "%s: %s\n%sRun `%s --help` for more.\n", name.c_str(), message.c_str(),
                 formatter.make_usage(command != nullptr ? command : &app, name).c_str(), name.c_str());
}

// The first word that is not an option, where no command was recognised.
std::string firstWord(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') return argv[i];
    return {};
}

int parseFailed(const CLI::App &app, const CLI::ParseError &failure, int argc, char **argv) {
    if (failure.get_exit_code() == 0) return app.exit(failure); // --help, --version
    std::vector<CLI::App *> parsed = app.get_subcommands();
    const CLI::App *command = parsed.empty() ? nullptr : parsed.back();
    std::string word = firstWord(argc, argv);
    if (command == nullptr && !word.empty())
        printUsageError(app, nullptr, "unknown command " + emu::quotedText(word));
    else
        printUsageError(app, command, failure.what());
    return kUsageError;
}

// Output to a full disk or a closed pipe is lost: the command fails instead
// of reporting success.
bool standardOutputWritten() {
    std::cout.flush();
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good()) return true;
    std::fprintf(stderr, "tessarune: cannot write to standard output%s%s\n", errno != 0 ? ": " : "",
                 errno != 0 ? std::strerror(errno) : "");
    return false;
}

} // namespace

int main(int argc, char **argv) {
    // Past a file size limit (ulimit -f) a write then fails with EFBIG, and
    // the error path reports it and removes the temporary file, instead of
    // the process being killed halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    emu::reportCutShortInputs();
    CLI::App app{"Tessarune: a character picker for LightWave Layout, run in the Layout emulator."};
    app.name("tessarune");
    app.require_subcommand(1);
    app.set_version_flag("--version", "tessarune " TESSARUNE_VERSION, "print the version and exit");
    int exitCode = 0;
    emu::addInfoCommand(app, exitCode);
    emu::addExportCommand(app, exitCode);
    emu::addConvertCommand(app, exitCode);
    emu::addRenderCommand(app, exitCode);
    emu::addRunCommand(app, exitCode);
    emu::addPreviewCommand(app, exitCode);
    emu::addCheckCommand(app, exitCode);
    emu::addServeCommand(app, exitCode);
    if (argc <= 1) {
        std::fputs(app.help().c_str(), stderr);
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &failure) {
        exitCode = parseFailed(app, failure, argc, argv);
    }
    // `check` says 2 for a report it could not give.
    std::vector<CLI::App *> parsed = app.get_subcommands();
    bool checking = !parsed.empty() && parsed.back()->get_name() == "check";
    if (!standardOutputWritten() && (exitCode == 0 || checking)) exitCode = checking ? 2 : 1;
    return exitCode;
}
