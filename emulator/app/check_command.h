// `tessarune check SCENE [--against PICKER.xml] [--json]`: the broken
// references of every picker of a scene, and what its first picker's buttons
// select otherwise than in an earlier export; exit status 1 when an item is
// missing or ambiguous or a button drifted.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addCheckCommand(CLI::App &app, int &exitCode);

} // namespace emu
