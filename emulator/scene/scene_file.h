// Scene files in both forms, text ("LWSC") and binary ("LWSB"): loading
// replaces the session's scene and its Tessarune instances, saving writes
// them back. The buffer functions do the work; the file functions are a thin
// shell around them.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene.h"

namespace emu {

class LayoutHost;

// Reads a scene of either form from `bytes`. On success the host's scene is
// replaced, its master instances are destroyed, and one instance is created
// per "Plugin MasterHandler N Tessarune" block and handed the block's data
// through its load function. On failure the host is left as it was and
// `error` reads "FILE:LINE: reason" (text) or "FILE: byte N: reason" (binary).
bool loadScene(LayoutHost &host, std::string_view bytes, const std::string &fileName, std::string &error);

// Writes the host's scene into `out`: every part of the loaded file that is
// not a Tessarune block as it was read, each instance's block through its
// save function. Instances added since the load get new blocks after the last
// master handler block (or before the first item when there is none).
bool saveScene(LayoutHost &host, std::string &out, std::string &error, SceneForm form = SceneForm::AsLoaded);

// Also counts the points of objects whose files are found beside the scene
// or under the host's content directory (see resolveObjectPoints).
bool loadSceneFile(LayoutHost &host, const std::string &path, std::string &error);

// Writes a temporary file beside `path` and renames it over `path` only when
// everything was written and flushed; on failure the old file is untouched.
bool saveSceneFile(LayoutHost &host, const std::string &path, std::string &error, SceneForm form = SceneForm::AsLoaded);

} // namespace emu
