// `tessarune convert IN OUT [--binary|--text]`: a scene rewritten in the
// other form.
#pragma once

#include <CLI/CLI.hpp>

namespace emu {

void addConvertCommand(CLI::App &app, int &exitCode);

} // namespace emu
