// `tessarune preview PICKER.xml OUT.png [--tab NAME|--all] [--select NAME]...
// [--scene SCENE]`: an exported picker drawn as the picker tool shows it.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addPreviewCommand(CLI::App &app, int &exitCode);

} // namespace emu
