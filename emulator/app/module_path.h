// Where the `tessarune` command finds the plug-in module.
#pragma once

#include <string>

namespace emu {

// `tessarune.p` beside the running executable; the path given with
// --module or TESSARUNE_MODULE takes precedence.
std::string defaultModulePath();

} // namespace emu
