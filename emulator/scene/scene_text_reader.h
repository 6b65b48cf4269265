// Reads a text scene ("LWSC"): its items, its segments, and the checked
// bodies of its Tessarune blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/scene_contents.h"
#include "scene/scene_source.h"

namespace emu {

// The blocks of `server` ("Plugin MasterHandler N SERVER") are the module's:
// their bodies are checked and handed over. False with `error` as
// "FILE:LINE: reason". At most `size` bytes are taken from `source`. Each
// plain segment and each body is read straight into a buffer of its own, so
// that a scene is held once and its bytes are never moved; the bodies'
// buffers are in `contents`.
bool readTextScene(const SceneSource &source, uint64_t size, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error);

// The same for a scene in memory; `contents` takes copies.
bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error);

} // namespace emu
