// Reads a text scene ("LWSC"): its items, its segments, and the checked
// bodies of its Tessarune blocks.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene_contents.h"

namespace emu {

// The blocks of `server` ("Plugin MasterHandler N SERVER") are the module's:
// their bodies are checked and handed over. False with `error` as
// "FILE:LINE: reason". The bodies point into `bytes`.
bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error);

} // namespace emu
