// What a scene's lines say of where its items stand: each item's motion
// channels (the keys of their envelopes), its pivot and a bone's rest, and
// the scene's timing. Read from the kept lines of the file, after the load,
// so that the scene reader models items only.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "scene/scene.h"

namespace emu {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// One channel's keys, in time order: the value at a time is the first key's
// before it, the last key's after it, and linear between two keys.
struct Envelope {
    struct Key {
        double time = 0; // seconds
        double value = 0;
    };
    std::vector<Key> keys;
    double valueAt(double time) const;
};

// The channels of ObjectMotion, BoneMotion, LightMotion and CameraMotion.
enum MotionChannel { PositionX, PositionY, PositionZ, Heading, Pitch, Bank, ScaleX, ScaleY, ScaleZ, kMotionChannels };

struct ItemMotion {
    // Keys as the file holds them: positions in its unit, angles in radians,
    // scales as factors. A channel without an envelope has no keys.
    std::array<Envelope, kMotionChannels> channels;
    Vec3 pivot;                        // PivotPosition, in the item's own coordinates
    Vec3 pivotRotation;                // PivotRotation: heading, pitch, bank in degrees
    std::optional<Vec3> restPosition;  // BoneRestPosition, in the parent's coordinates
    std::optional<Vec3> restDirection; // BoneRestDirection: heading, pitch, bank in degrees
    double restLength = 0;             // BoneRestLength: from the bone's base along its +Z
};

struct SceneMotions {
    double firstFrame = 0;         // FirstFrame
    double framesPerSecond = 30;   // FramesPerSecond
    std::vector<ItemMotion> items; // one per item of the scene, in its order
};

// Lines inside other plug-ins' bodies are not read, nor lines whose numbers
// cannot be read; a scene never loaded has no lines, and its items no keys.
SceneMotions readItemMotions(const Scene &scene);

} // namespace emu
