// `tessarune serve`: one emulated Layout session served to a browser page.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addServeCommand(CLI::App &app, int &exitCode);

} // namespace emu
