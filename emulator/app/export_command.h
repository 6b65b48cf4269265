// `tessarune export SCENE OUT.xml`: the picker of a scene written as a
// "charSelectPanel" XML file, as the editor's Export button writes it.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addExportCommand(CLI::App &app, int &exitCode);

} // namespace emu
