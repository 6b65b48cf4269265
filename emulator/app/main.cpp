// The `tessarune` command: the Layout emulator driven from the command line.
#include <CLI/CLI.hpp>

#include <csignal>

#include "app/check_command.h"
#include "app/convert_command.h"
#include "app/export_command.h"
#include "app/info_command.h"
#include "app/preview_command.h"
#include "app/render_command.h"
#include "app/run_command.h"
#include "app/serve_command.h"

int main(int argc, char **argv) {
    // Past a file size limit (ulimit -f) a write then fails with EFBIG, and
    // the error path reports it and removes the temporary file, instead of
    // the process being killed halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"Tessarune: a character picker for LightWave Layout, run in the Layout emulator."};
    app.require_subcommand(1);
    int exitCode = 0;
    emu::addInfoCommand(app, exitCode);
    emu::addExportCommand(app, exitCode);
    emu::addConvertCommand(app, exitCode);
    emu::addRenderCommand(app, exitCode);
    emu::addRunCommand(app, exitCode);
    emu::addPreviewCommand(app, exitCode);
    emu::addCheckCommand(app, exitCode);
    emu::addServeCommand(app, exitCode);
    CLI11_PARSE(app, argc, argv);
    return exitCode;
}
