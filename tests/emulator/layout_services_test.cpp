// The emulator's item, interface, object and command services answering
// from a scene built in code.
#include <gtest/gtest.h>

#include "loader/module_loader.h"
#include "lwglobsrv.h"
#include "session/session.h"

namespace {

using emu::Item;
using emu::ItemType;
using emu::toItemID;

struct LayoutServices : ::testing::Test {
    emu::Session session;
    const LWItemInfo *items = nullptr;
    const LWObjectInfo *objects = nullptr;

    void SetUp() override {
        session.scene.add({0x10000000, ItemType::Object, "Body", 0, true, 1.5, -2, 5210, 0});
        session.scene.add({0x10000001, ItemType::Object, "Hips", 0x10000000, true, 0, 3, 0, 0});
        session.scene.add({0x10000002, ItemType::Object, "Locked Null", 0, false, 0, 0, 0, LWITEMF_LOCKED});
        session.scene.add({0x20000000, ItemType::Light, "Light", 0, false, 0, 0, -1, 0});
        session.scene.add({0x40000000, ItemType::Bone, "Spine", 0x10000000, false, 0, 0, -1, 0});
        items = static_cast<const LWItemInfo *>(emu::globalFunc(LWITEMINFO_GLOBAL, GFUSE_TRANSIENT));
        objects = static_cast<const LWObjectInfo *>(emu::globalFunc(LWOBJECTINFO_GLOBAL, GFUSE_TRANSIENT));
        ASSERT_NE(items, nullptr);
        ASSERT_NE(objects, nullptr);
    }
    const LWInterfaceInfo *interface() {
        return static_cast<const LWInterfaceInfo *>(emu::globalFunc(LWINTERFACEINFO_GLOBAL, GFUSE_TRANSIENT));
    }
};

TEST_F(LayoutServices, WalksObjectsInDeclarationOrder) {
    std::vector<std::string> names;
    for (LWItemID id = items->first(LWI_OBJECT, nullptr); id != nullptr; id = items->next(id))
        names.push_back(items->name(id));
    EXPECT_EQ(names, (std::vector<std::string>{"Body", "Hips", "Locked Null"}));
    EXPECT_EQ(items->first(LWI_BONE, nullptr), toItemID(0x40000000));
    EXPECT_EQ(items->first(LWI_CAMERA, nullptr), nullptr);
    EXPECT_EQ(items->parent(toItemID(0x10000001)), toItemID(0x10000000));
    EXPECT_EQ(items->firstChild(toItemID(0x10000000)), toItemID(0x10000001));
    EXPECT_EQ(items->nextChild(toItemID(0x10000000), toItemID(0x10000001)), toItemID(0x40000000));
}

TEST_F(LayoutServices, UnknownItemsHaveNoNameAndSitAtTheOrigin) {
    EXPECT_EQ(items->name(toItemID(0x10000099)), nullptr);
    EXPECT_EQ(items->type(toItemID(0x10000099)), -1);
    double x = 7, y = 7;
    interface()->schemaPos(toItemID(0x10000099), &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(objects->numPoints(toItemID(0x10000099)), 0);
}

TEST_F(LayoutServices, AnswersPositionsPointsAndFlags) {
    double x = 0, y = 0;
    interface()->schemaPos(toItemID(0x10000000), &x, &y);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2.0);
    EXPECT_EQ(objects->numPoints(toItemID(0x10000000)), 5210);
    EXPECT_EQ(objects->numPoints(toItemID(0x10000001)), 0);
    EXPECT_EQ(interface()->itemFlags(toItemID(0x10000002)), static_cast<uint32_t>(LWITEMF_LOCKED));
    EXPECT_EQ(interface()->itemFlags(toItemID(0x10000001)), 0u);
}

TEST_F(LayoutServices, CommandsChangeTheSelection) {
    auto *command = reinterpret_cast<LWCommandFunc *>(emu::globalFunc(LWCOMMANDINTERFACE_GLOBAL, GFUSE_ACQUIRE));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command("SelectItem 10000001"), 1);
    EXPECT_EQ(command("AddToSelection 10000002"), 1);
    EXPECT_EQ(session.scene.selection, (std::vector<uint32_t>{0x10000001, 0x10000002}));
    const LWItemID *selected = interface()->selItems;
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected[0], toItemID(0x10000001));
    EXPECT_EQ(selected[1], toItemID(0x10000002));
    EXPECT_EQ(selected[2], nullptr);
    EXPECT_EQ(command("SelectItem 10000000"), 1);
    EXPECT_EQ(session.scene.selection, (std::vector<uint32_t>{0x10000000}));
}

TEST_F(LayoutServices, OtherCommandsAreRefusedAndLogged) {
    auto *command = reinterpret_cast<LWCommandFunc *>(emu::globalFunc(LWCOMMANDINTERFACE_GLOBAL, GFUSE_ACQUIRE));
    session.scene.select(0x10000000);
    for (const char *text :
         {"ClearScene", "SelectItem", "SelectItem zz", "SelectItem 10000000 extra", "AddToSelection 1234abcd"}) {
        size_t logged = session.log.size();
        EXPECT_EQ(command(text), 0) << text;
        EXPECT_EQ(session.log.size(), logged + 1) << text;
    }
    EXPECT_EQ(session.scene.selection, (std::vector<uint32_t>{0x10000000}));
}

TEST_F(LayoutServices, WithheldAndUnknownServicesAnswerNull) {
    EXPECT_EQ(emu::globalFunc("No Such Service", GFUSE_TRANSIENT), nullptr);
    session.services.withhold(LWITEMINFO_GLOBAL);
    EXPECT_EQ(emu::globalFunc(LWITEMINFO_GLOBAL, GFUSE_TRANSIENT), nullptr);
    session.services.restore(LWITEMINFO_GLOBAL);
    EXPECT_EQ(emu::globalFunc(LWITEMINFO_GLOBAL, GFUSE_TRANSIENT), items);
}

} // namespace
