// Mirroring: which names are counterparts, where the axis lies, and what is
// moved and what is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/item_mirror.h"

namespace {

TEST(CounterpartName, FindsTheOtherSideWithItsCase) {
    struct Case {
        const char *name;
        const char *other; // "" for none
    };
    const Case cases[] = {
        {"Hand L", "Hand R"},         {"Hand R", "Hand L"},           {"L Hand", "R Hand"},
        {"hand l", "hand r"},         {"Left Arm", "Right Arm"},      {"RIGHT ARM", "LEFT ARM"},
        {"left_arm", "right_arm"},    {"L_ArmGoal_Ctrl", "R_ArmGoal_Ctrl"}, {"Arm_L", "Arm_R"},
        {"Arm.L", "Arm.R"},           {"l_foot", "r_foot"},           {"Arm_L_Ctrl", "Arm_R_Ctrl"},
        {"Hips", ""},                 {"Leg", ""},                    {"LeftArm", ""},
        {"Lower", ""},                {"", ""},                       {"L", "R"},
    };
    for (const Case &c : cases) EXPECT_EQ(emu::counterpartName(c.name), c.other) << c.name;
}

struct MirrorTest : ::testing::Test {
    emu::Session session;

    uint32_t add(const char *name, double x, double y, bool locked = false) {
        emu::Item item;
        item.id = 0x10000000u + static_cast<uint32_t>(session.scene.items.size());
        item.name = name;
        item.placed = true;
        item.schemaX = x;
        item.schemaY = y;
        item.flags = locked ? 8u : 0u;
        return session.scene.add(item).id;
    }

    void expectAt(const char *name, double x, double y) {
        const emu::Item *item = session.itemNamed(name);
        ASSERT_NE(item, nullptr) << name;
        double ix = 0, iy = 0;
        session.scene.schemaPos(*item, ix, iy);
        EXPECT_DOUBLE_EQ(ix, x) << name;
        EXPECT_DOUBLE_EQ(iy, y) << name;
    }
};

TEST_F(MirrorTest, MovesCounterpartsAboutTheCentreLineOfTheUnpairedItems) {
    uint32_t hips = add("Hips", 2, 0);
    uint32_t spine = add("Spine", 4, 1);
    uint32_t handL = add("Hand L", 6, 2);
    add("Hand R", -9, -9);
    uint32_t footL = add("L_Foot", 1, -3);
    add("R_Foot", 0, 0);
    uint32_t eyeL = add("Eye.L", 5, 5);
    uint32_t eyeR = add("Eye.R", 1, 5);
    add("Arm_R", 0, 0, true);
    uint32_t armL = add("Arm_L", 7, 1);
    emu::MirrorReport report;
    std::string error;
    ASSERT_TRUE(emu::mirrorItems(session, {hips, handL, spine, footL, eyeL, eyeR, armL}, std::nullopt, report, error))
        << error;
    EXPECT_DOUBLE_EQ(report.axis, 3); // the mean X of Hips and Spine
    expectAt("Hand R", 0, 2);
    expectAt("R_Foot", 5, -3);
    expectAt("Eye.L", 5, 5); // both sides selected: left alone
    expectAt("Eye.R", 1, 5);
    expectAt("Arm_R", 0, 0); // locked
    EXPECT_EQ(report.moved, (std::vector<std::string>{"Hand R", "R_Foot"}));
    EXPECT_EQ(report.bothSelected, (std::vector<std::string>{"Eye.L / Eye.R"}));
    EXPECT_EQ(report.unmatched, (std::vector<std::string>{"Hips", "Spine"}));
    EXPECT_EQ(report.locked, (std::vector<std::string>{"Arm_R"}));
    EXPECT_NE(emu::mirrorSummary(report).find("both sides selected, left alone: \"Eye.L / Eye.R\""), std::string::npos);
}

TEST_F(MirrorTest, TheAxisIsZeroWithoutUnpairedItemsOrAsTyped) {
    uint32_t handL = add("Hand L", 6, 2);
    add("Hand R", 0, 0);
    emu::MirrorReport report;
    std::string error;
    ASSERT_TRUE(emu::mirrorItems(session, {handL}, std::nullopt, report, error));
    EXPECT_DOUBLE_EQ(report.axis, 0);
    expectAt("Hand R", -6, 2);
    ASSERT_TRUE(emu::mirrorItems(session, {handL}, 10.0, report, error));
    expectAt("Hand R", 14, 2);
    EXPECT_FALSE(emu::mirrorItems(session, {0x1000abcdu}, std::nullopt, report, error));
    EXPECT_NE(error.find("1000ABCD"), std::string::npos);
}

} // namespace
