// Reads the items of a Layout text scene: their declarations and the
// property lines that apply to the item declared last.
#pragma once

#include <string>
#include <string_view>

#include "scene.h"

namespace emu {

// False with `error` as "FILE:LINE: reason"; `scene` is untouched then.
bool readSceneItems(std::string_view text, const std::string &fileName, Scene &scene, std::string &error);

} // namespace emu
