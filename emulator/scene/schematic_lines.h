// Schematic places moved in the session, written into the scene's own lines:
// a moved item's SchematicPosition line is replaced, or one is added right
// after its declaration line when it had none. Every other line stays byte
// for byte as it was read.
#pragma once

#include "scene/scene.h"

namespace emu {

// Rewrites the plain segments of `scene.file` for the items in
// `scene.moved`, then empties that set.
void writeMovedPositions(Scene &scene);

// "SchematicPosition X Y" with six decimals, as Layout writes it.
std::string schematicLine(double x, double y);

} // namespace emu
