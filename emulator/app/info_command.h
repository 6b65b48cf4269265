// `tessarune info SCENE`: the items of a scene and the pickers it holds.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addInfoCommand(CLI::App &app, int &exitCode);

} // namespace emu
