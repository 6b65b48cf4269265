// `tessarune render SCENE OUT.png [--script FILE]`: the editor panel opened
// on the scene's picker, after the script if one is given, as a PNG.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addRenderCommand(CLI::App &app, int &exitCode);

} // namespace emu
