// Each item's transform from its own coordinates to the world, composed
// down its parent chain; a chain that comes back to itself is cut where it
// would.
#include "scene/item_pose.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace emu {

namespace {

// p -> m·p + t
struct Affine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    Vec3 apply(const Vec3 &p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
    }
};

// a after b
Affine compose(const Affine &a, const Affine &b) {
    Affine c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    c.t = a.apply(b.t);
    return c;
}

// Heading about Y, pitch about X, bank about Z, in radians: Ry · Rx · Rz.
Affine rotation(double heading, double pitch, double bank) {
    double ch = std::cos(heading), sh = std::sin(heading);
    double cp = std::cos(pitch), sp = std::sin(pitch);
    double cb = std::cos(bank), sb = std::sin(bank);
    Affine r;
    r.m[0][0] = ch * cb + sh * sp * sb;
    r.m[0][1] = -ch * sb + sh * sp * cb;
    r.m[0][2] = sh * cp;
    r.m[1][0] = cp * sb;
    r.m[1][1] = cp * cb;
    r.m[1][2] = -sp;
    r.m[2][0] = -sh * cb + ch * sp * sb;
    r.m[2][1] = sh * sb + ch * sp * cb;
    r.m[2][2] = ch * cp;
    return r;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Its own coordinates to its parent's.
Affine localTransform(const Item &item, const ItemMotion &motion, double time) {
    double value[kMotionChannels];
    for (int c = 0; c < kMotionChannels; ++c) value[c] = c >= ScaleX ? 1.0 : 0.0;
    if (item.type == ItemType::Bone && motion.restPosition) {
        value[PositionX] = motion.restPosition->x;
        value[PositionY] = motion.restPosition->y;
        value[PositionZ] = motion.restPosition->z;
    }
    if (item.type == ItemType::Bone && motion.restDirection) {
        value[Heading] = radians(motion.restDirection->x);
        value[Pitch] = radians(motion.restDirection->y);
        value[Bank] = radians(motion.restDirection->z);
    }
    for (int c = 0; c < kMotionChannels; ++c)
        if (!motion.channels[static_cast<size_t>(c)].keys.empty())
            value[c] = motion.channels[static_cast<size_t>(c)].valueAt(time);
    Affine pivotTurn =
        rotation(radians(motion.pivotRotation.x), radians(motion.pivotRotation.y), radians(motion.pivotRotation.z));
    Affine turned = compose(pivotTurn, rotation(value[Heading], value[Pitch], value[Bank]));
    for (int i = 0; i < 3; ++i) {
        turned.m[i][0] *= value[ScaleX];
        turned.m[i][1] *= value[ScaleY];
        turned.m[i][2] *= value[ScaleZ];
    }
    Vec3 shift = turned.apply(motion.pivot);
    turned.t = {value[PositionX] - shift.x, value[PositionY] - shift.y, value[PositionZ] - shift.z};
    return turned;
}

constexpr size_t kNoParent = SIZE_MAX;

// The parent of each item by index: its ParentItem's, else a bone's object
// (the object declared last before it).
std::vector<size_t> parentIndices(const Scene &scene) {
    std::vector<size_t> parents(scene.items.size(), kNoParent);
    size_t object = kNoParent;
    for (size_t i = 0; i < scene.items.size(); ++i) {
        const Item &item = scene.items[i];
        if (item.type == ItemType::Object) object = i;
        const Item *parent = item.parent != 0 ? scene.find(item.parent) : nullptr;
        if (parent != nullptr && parent != &item)
            parents[i] = scene.indexOf(*parent);
        else if (item.type == ItemType::Bone)
            parents[i] = object;
    }
    return parents;
}

} // namespace

std::vector<ItemPose> poseAtFrame(const Scene &scene, const SceneMotions &motions, double frame) {
    size_t count = scene.items.size();
    double time = frame / motions.framesPerSecond;
    std::vector<size_t> parents = parentIndices(scene);
    std::vector<Affine> world(count);
    enum : uint8_t { Pending, Walking, Done };
    std::vector<uint8_t> state(count, Pending);
    std::vector<size_t> chain;
    const ItemMotion still;
    for (size_t i = 0; i < count; ++i) {
        chain.clear();
        size_t at = i;
        while (at != kNoParent && state[at] == Pending) {
            state[at] = Walking;
            chain.push_back(at);
            at = parents[at];
        }
        // `at` is done, or the root, or an item of this chain: the loop is cut there.
        Affine above = at != kNoParent && state[at] == Done ? world[at] : Affine{};
        for (size_t k = chain.size(); k-- > 0;) {
            size_t item = chain[k];
            const ItemMotion &motion = item < motions.items.size() ? motions.items[item] : still;
            world[item] = compose(above, localTransform(scene.items[item], motion, time));
            state[item] = Done;
            above = world[item];
        }
    }
    std::vector<ItemPose> poses(count);
    for (size_t i = 0; i < count; ++i) {
        const ItemMotion &motion = i < motions.items.size() ? motions.items[i] : still;
        poses[i].position = world[i].apply(motion.pivot);
        double length = scene.items[i].type == ItemType::Bone ? motion.restLength : 0;
        poses[i].tip = world[i].apply({motion.pivot.x, motion.pivot.y, motion.pivot.z + length});
    }
    return poses;
}

} // namespace emu
