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
// "FILE:LINE: reason". The plain segments and the bodies are views into
// `bytes`, which they hold.
bool readTextScene(const HeldBytes &bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error);

// Scenes of twice this size or more are read in stretches of about this
// size (up to eight, on as many threads), each but the first starting at an
// item declaration; where the lines before a stretch turn out to leave a
// block open there, the file is read again in one.
constexpr size_t kSceneStretchBytes = 16 << 20;

// The same, in stretches of about `stretchBytes`.
bool readTextSceneInStretches(const HeldBytes &bytes, const std::string &fileName, std::string_view server,
                              SceneFileContents &contents, std::string &error, size_t stretchBytes);

// The same for at most `size` bytes taken from `source` into a buffer that
// the scene then holds.
bool readTextScene(const SceneSource &source, uint64_t size, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error);

// The same for a scene in memory, of which the scene holds a copy.
bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error);

} // namespace emu
