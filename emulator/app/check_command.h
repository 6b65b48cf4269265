// `tessarune check SCENE [--json]`: the broken references of every picker of
// a scene; exit status 1 when an item is missing or ambiguous.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addCheckCommand(CLI::App &app, int &exitCode);

} // namespace emu
