// Where the `tessarune` command finds the plug-in module.
#pragma once

#include <string>

namespace emu {

// `tessarune.p` beside the running executable, or in ../lib/tessarune/
// from it when none is beside it (the installed layout), unless
// TESSARUNE_MODULE names another file.
std::string defaultModulePath();

} // namespace emu
