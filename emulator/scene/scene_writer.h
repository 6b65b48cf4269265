// Writes the session's scene in either form: plain segments as they were
// read, each instance's block through its save function.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lwio.h"

#include "scene/instance_blocks.h"
#include "scene/scene.h"

namespace emu {

// Brings the scene's file layout in line with the session's instances: the
// blocks of destroyed instances go, instances added since the load get new
// "Plugin MasterHandler N SERVER" blocks at the insertion point (after the
// last master handler block, else before the first item declaration with a
// blank line after them, else at the end). A scene never loaded gets a
// "LWSC" header and lines for its items.
void syncSceneLayout(Scene &scene, const InstanceBlocks &blocks);

// Receives the bytes of a scene in pieces, in file order.
using SceneSink = std::function<void(std::string_view)>;
// Writes the body of a Tessarune block through `state` (the instance's save
// function).
using BodySaver = std::function<void(const SceneSegment &block, const LWSaveState *state)>;

// The bytes of a file layout in `form` (not `AsLoaded`), as it stands: no
// sync. Each block's body comes from `save`.
void writeSceneLayout(const SceneFileLayout &layout, SceneForm form, const BodySaver &save, const SceneSink &sink);

// The bytes of the scene in `form` (`AsLoaded`: the form it was read in),
// after syncing its layout with the instances of `blocks`.
void writeScene(Scene &scene, const InstanceBlocks &blocks, SceneForm form, const SceneSink &sink);
std::string writeScene(Scene &scene, const InstanceBlocks &blocks, SceneForm form);

} // namespace emu
