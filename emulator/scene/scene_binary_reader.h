// Reads a binary scene ("LWSB"). After the magic and a 4-byte version come
// chunks, each a four-letter ID, a 4-byte length and its content: "TEXT"
// holds plain scene lines as a text scene holds them (items included), and
// "PLUG" one Tessarune block: the 4-byte length and bytes of its "Plugin"
// line, the same for its "EndPlugin" line, then its block tree. Chunks of
// other IDs are kept whole, in their place among the others, and written
// back as they were. All integers are big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/scene_contents.h"
#include "scene/scene_source.h"

namespace emu {

constexpr char kBinaryMagic[] = "LWSB";
constexpr uint32_t kBinaryVersion = 1;

bool isBinaryScene(std::string_view bytes);

// Every "PLUG" chunk must hold a block of `server`. False with `error` as
// "FILE: byte N: reason". At most `size` bytes are taken from `source`: a
// TEXT chunk's lines are read straight into their plain segment, a PLUG
// chunk into a buffer of its own in `contents`.
bool readBinaryScene(const SceneSource &source, uint64_t size, const std::string &fileName, std::string_view server,
                     SceneFileContents &contents, std::string &error);

// The same for a scene in memory; `contents` takes copies.
bool readBinaryScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                     SceneFileContents &contents, std::string &error);

} // namespace emu
