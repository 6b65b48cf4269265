// Writes the session's scene in either form: plain segments as they were
// read, each instance's block through its save function.
#pragma once

#include <string>

#include "scene/scene.h"

namespace emu {

class LayoutHost;

// Brings the scene's file layout in line with the session's instances: the
// blocks of destroyed instances go, instances added since the load get new
// "Plugin MasterHandler N SERVER" blocks at the insertion point (after the
// last master handler block, else before the first item declaration with a
// blank line after them, else at the end). A scene never loaded gets a
// "LWSC" header and lines for its items.
void syncSceneLayout(LayoutHost &host);

// The bytes of the scene in `form` (`AsLoaded`: the form it was read in).
std::string writeScene(LayoutHost &host, SceneForm form);

} // namespace emu
