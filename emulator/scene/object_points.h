// Point counts of objects loaded from files: a scene names an object's file,
// and the file's PNTS chunks hold 12 bytes per point.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene.h"

namespace emu {

// The points of an LWO2 or LWOB object file's bytes, or -1 when they are not
// one.
int countObjectPoints(std::string_view bytes);

// For each object loaded from a file, takes the count from that file when it
// is found beside the scene (in the current folder when `sceneDirectory` is
// empty) or under the content directory; a path with a drive letter ("C:")
// or backslashes is taken under either without the drive, backslashes as
// slashes. Otherwise the count of a NumPoints line stays, and without one
// the object counts as having points.
void resolveObjectPoints(Scene &scene, const std::string &sceneDirectory, const std::string &contentDirectory);

} // namespace emu
