// Handing a scene's block to its instance, as a scene load and a restored
// history state both do.
#pragma once

#include <string>
#include <vector>

#include "scene/scene_contents.h"
#include "session/master_instance.h"

namespace emu {

// A text body in a buffer of its own goes as it is read: a large one and the
// picker loaded from it are not held at once. The instance's refusal goes to
// `log`, after the block's place.
void loadInstanceBlock(MasterInstance &master, const PluginBody &body, std::vector<std::string> &log);

} // namespace emu
