// `tessarune run SCRIPT`: plays a session script and reports the files it
// wrote; the first failing step ends the run with its line.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addRunCommand(CLI::App &app, int &exitCode);

} // namespace emu
