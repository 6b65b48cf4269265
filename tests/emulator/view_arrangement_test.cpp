// The Schematic arranged from the items' world positions: small scenes whose
// answers are worked out by hand below, each arranged, saved and loaded
// back; the default scale; which items an arrangement takes; refusals; and
// the real rigs of the corpus.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scene/item_motions.h"
#include "scene/item_pose.h"
#include "session/session.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using emu::ArrangeOptions;
using emu::ArrangeView;

constexpr double kQuarter = 1.5707963267948966; // a quarter turn, as motion channels hold angles

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// One channel's envelope; keys as (value, seconds).
std::string channel(int index, const std::vector<std::pair<double, double>> &keys) {
    std::string text = "Channel " + std::to_string(index) + "\n{ Envelope\n  " + std::to_string(keys.size()) + "\n";
    for (auto [value, time] : keys) text += "  Key " + number(value) + " " + number(time) + " 3 0 0 0 0 0 0\n";
    return text + "  Behaviors 1 1\n}\n";
}

// Position, heading, pitch, bank (radians) and scale, each one key at 0 s.
struct Motion {
    double x = 0, y = 0, z = 0, h = 0, p = 0, b = 0, sx = 1, sy = 1, sz = 1;
};

std::string motion(const char *kind, const Motion &m) {
    const double values[] = {m.x, m.y, m.z, m.h, m.p, m.b, m.sx, m.sy, m.sz};
    std::string text = std::string(kind) + "\nNumChannels 9\n";
    for (int c = 0; c < 9; ++c) text += channel(c, {{values[c], 0}});
    return text;
}

std::string null(const char *id, const char *name, const Motion &m, const std::string &more = "") {
    return std::string("AddNullObject ") + id + " " + name + "\n" + motion("ObjectMotion", m) + more;
}

const std::string kHead = "LWSC\n5\n\nFirstFrame 0\nFramesPerSecond 30\n\n";

struct Place {
    double x, y;
};

Place placeOf(const emu::Session &session, const std::string &name) {
    const emu::Item *item = session.itemNamed(name);
    Place place{NAN, NAN};
    if (item != nullptr) session.scene.schemaPos(*item, place.x, place.y);
    return place;
}

uint32_t idOf(const emu::Session &session, const std::string &name) {
    const emu::Item *item = session.itemNamed(name);
    return item != nullptr ? item->id : 0;
}

struct PoseCase {
    const char *what;
    std::string items;
    const char *name; // the item looked at
    ArrangeView view;
    Place expected; // at scale 1
    std::optional<double> frame = std::nullopt;
    std::string head = kHead;
};

TEST(ViewArrangement, ItemsStandWhereTheirKeysPivotsAndParentsPutThem) {
    const std::string chain = null("10000000", "A", {.x = 1, .y = 2, .z = 3}) +
                              null("10000001", "B", {.x = 0.5, .y = -1, .z = 2}, "ParentItem 10000000\n") +
                              null("10000002", "C", {.x = -2, .z = 1}, "ParentItem 10000001\n");
    auto turned = [](Motion parent, Motion child, const std::string &parentLines = "") {
        return null("10000000", "P", parent, parentLines) + null("10000001", "C", child, "ParentItem 10000000\n");
    };
    // A rig object at X 1 and its bones, with rest places only (no motion):
    // the thigh points down (pitch 90 degrees), the shin hangs from its tip,
    // the foot turns back to level, the toe lies ahead of it. Bones without
    // a length stand at their bases.
    const std::string bones = null("10000000", "Rig", {.x = 1}) +
                              "AddBone 40000000\nBoneName Thigh\nBoneRestPosition 0.1 1 0\n"
                              "BoneRestDirection 0 90 0\nBoneRestLength 0.5\n"
                              "AddBone 40010000\nBoneName Shin\nParentItem 40000000\nBoneRestPosition 0 0 0.5\n"
                              "BoneRestDirection 0 0 0\n"
                              "AddBone 40020000\nBoneName Foot\nParentItem 40010000\nBoneRestPosition 0 0 0.4\n"
                              "BoneRestDirection 0 -90 0\nBoneRestLength 0.2\n"
                              "AddBone 40030000\nBoneName Toe\nParentItem 40020000\nBoneRestPosition 0 0 0.2\n"
                              "AddBone 40040000\nBoneName Keyed\nParentItem 40000000\nBoneRestPosition 0 0 9\n" +
                              motion("BoneMotion", {.y = 2});
    // X keyed 0 at 0 s, 10 at 1 s, 4 at 2 s, at 25 frames per second; the
    // first frame is 5 (0.2 s).
    const std::string keyedHead = "LWSC\n5\n\nFirstFrame 5\nFramesPerSecond 25\n\n";
    const std::string keyed = "AddNullObject 10000000 K\nObjectMotion\nNumChannels 9\n" +
                              channel(0, {{0, 0}, {10, 1}, {4, 2}}) + channel(1, {{3, 0}});
    const PoseCase cases[] = {
        // (1, 2, 3) + (0.5, -1, 2) + (-2, 0, 1) = (-0.5, 1, 6), seen from the
        // front (-X, Y), the right side (Z, Y) and above (-X, -Z).
        {"translations add up along a parent chain (front)", chain, "C", ArrangeView::Front, {0.5, 1}},
        {"translations add up along a parent chain (side)", chain, "C", ArrangeView::Side, {6, 1}},
        {"translations add up along a parent chain (top)", chain, "C", ArrangeView::Top, {0.5, -6}},
        {"the head of a chain stands at its own position", chain, "A", ArrangeView::Front, {-1, 2}},
        // Heading turns +Z toward +X: (0, 0, 2) -> (2, 0, 0), (1, 0, 0) -> (0, 0, -1).
        {"a quarter heading turns the child's +Z offset to +X",
         turned({.h = kQuarter}, {.z = 2}),
         "C",
         ArrangeView::Front,
         {-2, 0}},
        {"a quarter heading turns the child's +X offset to -Z",
         turned({.h = kQuarter}, {.x = 1}),
         "C",
         ArrangeView::Top,
         {0, 1}},
        // Pitch turns +Z toward -Y (nose down): (0, 0, 2) -> (0, -2, 0).
        {"a quarter pitch turns the child's +Z offset down",
         turned({.y = 5, .p = kQuarter}, {.z = 2}),
         "C",
         ArrangeView::Front,
         {0, 3}},
        // Bank turns +X toward +Y: (3, 0, 0) -> (0, 3, 0).
        {"a quarter bank turns the child's +X offset up",
         turned({.b = kQuarter}, {.x = 3}),
         "C",
         ArrangeView::Front,
         {0, 3}},
        // Bank, then pitch, then heading: (0, 0, 1) banked stays, pitched goes
        // to (0, -1, 0), and heading leaves that where it is.
        {"bank, pitch and heading apply in that order",
         turned({.h = kQuarter, .p = kQuarter, .b = kQuarter}, {.z = 1}),
         "C",
         ArrangeView::Front,
         {0, -1}},
        {"a scale stretches the child's offset",
         turned({.sx = 2, .sy = 3}, {.x = 1, .y = 1}),
         "C",
         ArrangeView::Front,
         {-2, 3}},
        // The parent's pivot (0, 0, 1) sits at its position (1, 0, 0); the
        // child's (0, 0, 3) is 2 ahead of the pivot, turned a quarter heading
        // to (2, 0, 0): at (3, 0, 0).
        {"children are placed in the parent's own coordinates, about its pivot",
         turned({.x = 1, .h = kQuarter}, {.z = 3}, "PivotPosition 0 0 1\n"),
         "C",
         ArrangeView::Front,
         {-3, 0}},
        {"an item stands at its pivot, where its position channels put it",
         turned({.x = 1, .h = kQuarter}, {.z = 3}, "PivotPosition 0 0 1\n"),
         "P",
         ArrangeView::Front,
         {-1, 0}},
        // The pivot's rotation (degrees) turns the item's axes before its own
        // rotation: pitched (0, 0, 1) -> (0, -1, 0), then a pivot heading of
        // 90 leaves it; the other order would give (1, 0, 0).
        {"the pivot's rotation, in degrees, applies after the item's own",
         turned({.p = kQuarter}, {.z = 1}, "PivotRotation 90 0 0\n"),
         "C",
         ArrangeView::Front,
         {0, -1}},
        {"a parent that names no item is none",
         null("10000000", "Lost", {.x = 2, .y = 3}, "ParentItem 10000009\n"),
         "Lost",
         ArrangeView::Front,
         {-2, 3}},
        // Its base under the object at X 1 is (1 + 0.1, 1, 0); it runs 0.5
        // down from there, so its middle is at height 0.75.
        {"a bone without a parent line hangs under its object, placed at its middle",
         bones,
         "Thigh",
         ArrangeView::Front,
         {-1.1, 0.75}},
        // The thigh's tip: 0.5 along its +Z, which points down: (1.1, 0.5, 0).
        {"a child bone's rest position is taken from its parent's base",
         bones,
         "Shin",
         ArrangeView::Front,
         {-1.1, 0.5}},
        // 0.4 further down, then level: the foot runs from (1.1, 0.1, 0) to
        // (1.1, 0.1, 0.2), its middle 0.1 ahead.
        {"rest directions turn a chain of bones", bones, "Foot", ArrangeView::Side, {0.1, 0.1}},
        {"a bone chain turned back to level", bones, "Toe", ArrangeView::Side, {0.2, 0.1}},
        // Its motion says (0, 2, 0) in the thigh's coordinates, whose +Y
        // points ahead once the thigh is pitched down: 2 ahead of the hip.
        {"a bone's keyed channels win over its rest", bones, "Keyed", ArrangeView::Top, {-1.1, -2}},
        {"keys: the first frame by default (0.2 s)", keyed, "K", ArrangeView::Front, {-2, 3}, std::nullopt, keyedHead},
        {"keys: before the first key, its value", keyed, "K", ArrangeView::Front, {0, 3}, -5.0, keyedHead},
        {"keys: at a key, its value", keyed, "K", ArrangeView::Front, {-10, 3}, 25.0, keyedHead},
        {"keys: between two keys, linear (1.5 s)", keyed, "K", ArrangeView::Front, {-7, 3}, 37.5, keyedHead},
        {"keys: after the last key, its value", keyed, "K", ArrangeView::Front, {-4, 3}, 100.0, keyedHead},
    };
    fs::path dir = fs::path(::testing::TempDir()) / "view_arrangement";
    fs::create_directories(dir);
    for (const PoseCase &c : cases) {
        emu::Session session;
        std::string error;
        ASSERT_TRUE(session.loadScene(c.head + c.items, "pose.lws", error)) << c.what << ": " << error;
        ASSERT_NE(idOf(session, c.name), 0u) << c.what;
        ASSERT_TRUE(session.arrangeFromView(c.view, {idOf(session, c.name)}, {.scale = 1, .frame = c.frame}, error))
            << c.what << ": " << error;
        Place placed = placeOf(session, c.name);
        EXPECT_NEAR(placed.x, c.expected.x, 5e-7) << c.what;
        EXPECT_NEAR(placed.y, c.expected.y, 5e-7) << c.what;
        fs::path saved = dir / "pose.lws";
        ASSERT_TRUE(session.saveSceneFile(saved.string(), error)) << error;
        emu::Session reloaded;
        ASSERT_TRUE(reloaded.loadSceneFile(saved.string(), error)) << c.what << ": " << error;
        Place back = placeOf(reloaded, c.name);
        EXPECT_EQ(back.x, placed.x) << c.what << ": the file holds the place to six decimals";
        EXPECT_EQ(back.y, placed.y) << c.what;
    }
}

// A, B and C a unit apart in height, placed in the Schematic as given.
std::string threeItems(const char *a, const char *b, const char *c, const std::string &moreB = "") {
    return kHead + null("10000000", "A", {.x = 1}, std::string("SchematicPosition ") + a + "\n") +
           null("10000001", "B", {.y = 1}, std::string("SchematicPosition ") + b + "\n" + moreB) +
           null("10000002", "C", {.x = -1, .y = 2}, std::string("SchematicPosition ") + c + "\n");
}

TEST(ViewArrangement, TheDefaultScaleKeepsTheSchematicBoxHeight) {
    struct Case {
        const char *what;
        std::string scene;
        std::vector<Place> expected; // A, B, C
    } cases[] = {
        // The box is 6 high in the Schematic, 2 in the world: 3 per unit.
        {"as tall as the items' box now", threeItems("0 0", "4 -6", "9 -3"), {{-3, 0}, {0, 3}, {3, 6}}},
        {"10 per unit when the box has no height now", threeItems("0 1", "4 1", "9 1"), {{-10, 0}, {0, 10}, {10, 20}}},
        {"10 per unit when the items all stand at one place",
         kHead + null("10000000", "A", {.x = 1, .y = 1}, "SchematicPosition 0 0\n") +
             null("10000001", "B", {.x = 1, .y = 1}, "SchematicPosition 0 5\n") +
             null("10000002", "C", {.x = 1, .y = 1}, "SchematicPosition 0 9\n"),
         {{-10, 10}, {-10, 10}, {-10, 10}}},
    };
    for (const Case &c : cases) {
        emu::Session session;
        std::string error;
        ASSERT_TRUE(session.loadScene(c.scene, "scale.lws", error)) << error;
        ASSERT_TRUE(session.arrangeFromView(ArrangeView::Front, {}, {}, error)) << c.what << ": " << error;
        const char *names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(placeOf(session, names[i]).x, c.expected[i].x, 5e-7) << c.what << " " << names[i];
            EXPECT_NEAR(placeOf(session, names[i]).y, c.expected[i].y, 5e-7) << c.what << " " << names[i];
        }
    }
}

TEST(ViewArrangement, LockedItemsAreArrangedOnlyWhenNamed) {
    struct Case {
        const char *what;
        std::vector<std::string> named, selected;
        std::vector<std::string> arranged;
    } cases[] = {
        {"nothing named or selected: every unlocked item", {}, {}, {"A", "C"}},
        {"nothing named: the selection less its locked items", {}, {"B", "C"}, {"C"}},
        {"a locked item named", {"B"}, {}, {"B"}},
        {"named items, locked or not, whatever the selection", {"A", "B"}, {"C"}, {"A", "B"}},
    };
    const Place world[] = {{-1, 0}, {0, 1}, {1, 2}}; // seen from the front
    const Place before[] = {{50, 50}, {60, 60}, {70, 70}};
    for (const Case &c : cases) {
        emu::Session session;
        std::string error;
        ASSERT_TRUE(session.loadScene(threeItems("50 50", "60 60", "70 70", "ItemLock 1\n"), "locks.lws", error));
        std::vector<uint32_t> named, selected;
        for (const std::string &name : c.named) named.push_back(idOf(session, name));
        for (const std::string &name : c.selected) selected.push_back(idOf(session, name));
        session.select(selected);
        ASSERT_TRUE(session.arrangeFromView(ArrangeView::Front, named, {.scale = 1}, error)) << c.what << error;
        const char *names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            bool arranged = std::find(c.arranged.begin(), c.arranged.end(), names[i]) != c.arranged.end();
            Place expected = arranged ? world[i] : before[i];
            EXPECT_EQ(placeOf(session, names[i]).x, expected.x) << c.what << " " << names[i];
            EXPECT_EQ(placeOf(session, names[i]).y, expected.y) << c.what << " " << names[i];
        }
    }
}

TEST(ViewArrangement, RefusalsChangeNothing) {
    struct Case {
        const char *what;
        std::vector<uint32_t> ids;
        ArrangeOptions options;
        std::vector<std::string> selected;
        const char *error;
    } cases[] = {
        {"an unknown ID", {0x10000000, 0x10000009}, {}, {}, "no item has the ID 10000009"},
        {"a scale of 0", {}, {.scale = 0}, {}, "the scale must be a positive number"},
        {"a negative scale", {}, {.scale = -2}, {}, "the scale must be a positive number"},
        {"an infinite scale", {}, {.scale = INFINITY}, {}, "the scale must be a positive number"},
        {"a frame that is not a number", {}, {.frame = NAN}, {}, "the frame must be a finite number"},
        {"only locked items selected", {}, {}, {"B"}, "every item to arrange is locked"},
        {"places beyond a scene file", {}, {.scale = 1e308}, {}, "beyond what a scene file holds"},
    };
    for (const Case &c : cases) {
        emu::Session session;
        std::string error;
        ASSERT_TRUE(session.loadScene(threeItems("50 50", "60 60", "70 70", "ItemLock 1\n"), "refusals.lws", error));
        std::vector<uint32_t> selected;
        for (const std::string &name : c.selected) selected.push_back(idOf(session, name));
        session.select(selected);
        uint64_t changes = session.changes();
        std::string before = session.saveScene();
        EXPECT_FALSE(session.arrangeFromView(ArrangeView::Front, c.ids, c.options, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << " gave: " << error;
        EXPECT_EQ(session.changes(), changes) << c.what;
        EXPECT_EQ(session.saveScene(), before) << c.what;
    }
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool isPositionLine(const std::string &line) { return line.rfind("SchematicPosition ", 0) == 0; }

fs::path corpusScene(const char *name) { return fs::path(TESSARUNE_CORPUS_DIR) / name; }

TEST(ViewArrangement, ARealRigKeepsEveryLineButTheArrangedPlaces) {
    fs::path scene = corpusScene("smila_rig.lws");
    if (!fs::exists(scene)) GTEST_SKIP() << scene << " is absent: the corpus is not here";
    emu::Session session;
    std::string error;
    ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    std::vector<emu::Item> before = session.scene.items;
    // Every unlocked item: the locked ones keep their lines.
    ASSERT_TRUE(session.arrangeFromView(ArrangeView::Front, {}, {}, error)) << error;
    fs::path saved = fs::path(::testing::TempDir()) / "smila_arranged.lws";
    ASSERT_TRUE(session.saveSceneFile(saved.string(), error)) << error;

    std::vector<std::string> original = linesOf(readFile(scene)), written = linesOf(readFile(saved));
    size_t replaced = 0, added = 0, o = 0;
    for (size_t w = 0; w < written.size(); ++w) {
        if (o < original.size() && written[w] == original[o]) {
            ++o;
        } else if (isPositionLine(written[w]) && o < original.size() && isPositionLine(original[o])) {
            ++replaced, ++o;
        } else {
            ASSERT_TRUE(isPositionLine(written[w])) << "line " << w + 1 << " differs: " << written[w];
            ++added;
        }
    }
    EXPECT_EQ(o, original.size()) << "every line of the file is kept";
    size_t changed = 0, unplaced = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const emu::Item &now = session.scene.items[i];
        if (now.placed == before[i].placed && now.schemaX == before[i].schemaX && now.schemaY == before[i].schemaY)
            continue;
        EXPECT_EQ(before[i].flags & LWITEMF_LOCKED, 0u) << before[i].name << " is locked and was not named";
        ++changed;
        unplaced += before[i].placed ? 0 : 1;
    }
    EXPECT_GT(changed, 10u);
    EXPECT_EQ(replaced + added, changed) << "one line per arranged item";
    EXPECT_EQ(added, unplaced) << "an unplaced item gets a line";

    emu::Session reloaded;
    ASSERT_TRUE(reloaded.loadSceneFile(saved.string(), error)) << error;
    ASSERT_EQ(reloaded.scene.items.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        Place now, back;
        session.scene.schemaPos(session.scene.items[i], now.x, now.y);
        reloaded.scene.schemaPos(reloaded.scene.items[i], back.x, back.y);
        EXPECT_EQ(back.x, now.x) << before[i].name;
        EXPECT_EQ(back.y, now.y) << before[i].name;
    }
}

// Smila faces the camera (-Z): from the front her left is on the viewer's
// right, her head above her hips above her feet, as in the Schematic her
// author arranged by hand.
TEST(ViewArrangement, ARigSeenFromTheFrontStandsLikeABody) {
    fs::path scene = corpusScene("smila_rig.lws");
    if (!fs::exists(scene)) GTEST_SKIP() << scene << " is absent: the corpus is not here";
    emu::Session session;
    std::string error;
    ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    emu::Session byHand;
    ASSERT_TRUE(byHand.loadSceneFile(scene.string(), error)) << error;
    std::vector<uint32_t> all;
    for (const emu::Item &item : session.scene.items) all.push_back(item.id);
    ASSERT_TRUE(session.arrangeFromView(ArrangeView::Front, all, {}, error)) << error;
    int pairs = 0;
    for (const emu::Item &item : session.scene.items) {
        if (item.type != emu::ItemType::Bone || item.name.rfind("L_", 0) != 0) continue;
        std::string right = "R_" + item.name.substr(2);
        if (session.itemNamed(right) == nullptr) continue;
        ++pairs;
        EXPECT_GT(placeOf(session, item.name).x, placeOf(session, right).x) << item.name;
        EXPECT_GT(placeOf(byHand, item.name).x, placeOf(byHand, right).x) << item.name << ", by hand";
    }
    EXPECT_GT(pairs, 20);
    const char *downward[] = {"Head", "Neck", "SpineNull", "Root", "L_Shin", "L_Foot"};
    for (size_t i = 0; i + 1 < std::size(downward); ++i) {
        EXPECT_GT(placeOf(session, downward[i]).y, placeOf(session, downward[i + 1]).y) << downward[i];
        EXPECT_GT(placeOf(byHand, downward[i]).y, placeOf(byHand, downward[i + 1]).y) << downward[i] << ", by hand";
    }
}

// The rig's IK goals and pole targets are nulls its author placed by hand,
// under the master null; its bones reach them only through their pivot
// rotations, rest lengths and parents, with heading, pitch and bank turned
// as Layout turns them.
TEST(ViewArrangement, ARigsBoneChainsEndOnTheGoalsItsAuthorPlaced) {
    fs::path scene = corpusScene("smila_rig.lws");
    if (!fs::exists(scene)) GTEST_SKIP() << scene << " is absent: the corpus is not here";
    emu::Session session;
    std::string error;
    ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    std::vector<emu::ItemPose> poses = emu::poseAtFrame(session.scene, emu::readItemMotions(session.scene), 1);
    auto pose = [&](const char *name) {
        const emu::Item *item = session.itemNamed(name);
        EXPECT_NE(item, nullptr) << name;
        return item != nullptr ? poses[session.scene.indexOf(*item)] : emu::ItemPose{};
    };
    struct Case {
        const char *bone;
        bool tip; // its tip, else its base
        const char *goal;
        bool ahead; // the goal stands ahead of it (+Z), at its height and side
    } cases[] = {
        {"R_FootDir", true, "R_FtCtrl", false},         {"L_FootDir", true, "L_FtCtrl", false},
        {"R_FootTip", true, "R_FtTipGoal_Ctrl", false}, {"L_FootTip", true, "L_FtTipGoal_Ctrl", false},
        {"R_Hand", false, "R_ArmGoal_Ctrl", false},     {"L_Hand", false, "L_ArmGoal_Ctrl", false},
        {"R_Shin", false, "R_KneeVctr_Ctrl", true},     {"L_Shin", false, "L_KneeVctr_Ctrl", true},
    };
    for (const Case &c : cases) {
        emu::ItemPose bone = pose(c.bone);
        emu::Vec3 end = c.tip ? bone.tip : bone.position, goal = pose(c.goal).position;
        EXPECT_NEAR(end.x, goal.x, c.ahead ? 0.01 : 1e-5) << c.bone << " and " << c.goal;
        EXPECT_NEAR(end.y, goal.y, 1e-5) << c.bone << " and " << c.goal;
        if (c.ahead)
            EXPECT_GT(goal.z, end.z + 0.3) << c.goal << " is ahead of " << c.bone;
        else
            EXPECT_NEAR(end.z, goal.z, 1e-5) << c.bone << " and " << c.goal;
    }
}

// The vehicle's parts are modelled in place with their pivots moved to
// their joints: each IK magnet, parented to its part, stands at rest where
// its handle, parented to the master null, stands.
TEST(ViewArrangement, APivotedVehicleKeepsItsMagnetsOnTheirHandles) {
    fs::path scene = corpusScene("assimp-quickdraw.lws");
    if (!fs::exists(scene)) GTEST_SKIP() << scene << " is absent: the corpus is not here";
    emu::Session session;
    std::string error;
    ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    emu::SceneMotions motions = emu::readItemMotions(session.scene);
    std::vector<emu::ItemPose> poses = emu::poseAtFrame(session.scene, motions, 0);
    for (const char *part : {"Portals", "Pod-Gun", "Pod Lid", "Arm"}) {
        const emu::Item *magnet = session.itemNamed(std::string("Quick Draw -- magnet -- ") + part);
        const emu::Item *handle = session.itemNamed(std::string("Quick Draw == HANDLE == ") + part);
        ASSERT_TRUE(magnet != nullptr && handle != nullptr) << part;
        const emu::Vec3 &m = poses[session.scene.indexOf(*magnet)].position;
        const emu::Vec3 &h = poses[session.scene.indexOf(*handle)].position;
        EXPECT_NEAR(m.x, h.x, 1e-5) << part;
        EXPECT_NEAR(m.y, h.y, 1e-5) << part;
        EXPECT_NEAR(m.z, h.z, 1e-5) << part;
    }
}

} // namespace
