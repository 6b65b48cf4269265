// Where the scene's items stand in the world at a frame, from their motion
// channels, pivots and parents, by Layout's conventions:
//
//   - Layout's world is left-handed: +X right, +Y up, +Z ahead (where an
//     unturned item looks). Heading turns about Y (+Z toward +X), pitch
//     about X (+Z toward -Y, nose down), bank about Z (+X toward +Y), each by
//     the left-hand rule, and they apply bank first, then pitch, then heading
//     (as if the item hung under a bank, a pitch and a heading null, heading
//     the outermost).
//   - A point p of an item's own coordinates lies at
//       position + pivotRotation · rotation · scale · (p - pivot)
//     in its parent's coordinates: the position channels place the pivot
//     point, about which the item turns and scales. Its children's
//     positions are points of its own coordinates.
//   - A bone hangs under its object when it has no parent line (or one
//     naming no item); a channel a bone has no envelope for takes its rest
//     position or direction. A bone runs from its pivot (its base) along
//     its own +Z for its rest length; a child bone's position is a point of
//     its parent's coordinates, so it hangs from the parent's tip when that
//     is (0, 0, parent's length), as Layout writes it for a chain.
//
// Only keyed channels are followed: targets, IK, expressions and motion
// modifiers are not.
#pragma once

#include <vector>

#include "scene/item_motions.h"
#include "scene/scene.h"

namespace emu {

struct ItemPose {
    Vec3 position; // the world position of the item's pivot point
    Vec3 tip;      // a bone's tip; the position for other items
    Vec3 middle() const { return {(position.x + tip.x) / 2, (position.y + tip.y) / 2, (position.z + tip.z) / 2}; }
};

// Each item's pose at `frame` (seconds: frame / FramesPerSecond), in scene
// order.
std::vector<ItemPose> poseAtFrame(const Scene &scene, const SceneMotions &motions, double frame);

} // namespace emu
