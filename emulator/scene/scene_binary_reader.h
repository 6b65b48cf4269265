// Reads a binary scene ("LWSB"). After the magic and a 4-byte version come
// chunks, each a four-letter ID, a 4-byte length and its content: "TEXT"
// holds plain scene lines as a text scene holds them (items included), and
// "PLUG" one Tessarune block: the 4-byte length and bytes of its "Plugin"
// line, the same for its "EndPlugin" line, then its block tree. Chunks of
// other IDs are skipped. All integers are big-endian.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene_contents.h"

namespace emu {

constexpr char kBinaryMagic[] = "LWSB";
constexpr uint32_t kBinaryVersion = 1;

bool isBinaryScene(std::string_view bytes);

// Every "PLUG" chunk must hold a block of `server`. False with `error` as
// "FILE: byte N: reason". The bodies point into `bytes`.
bool readBinaryScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                     SceneFileContents &contents, std::string &error);

} // namespace emu
