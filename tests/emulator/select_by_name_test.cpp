// The picker tool's command in the emulated Layout: `selectByName NAME`
// replaces the selection (a Shift-click adds), an unknown name changes
// nothing and shows a message, a shared name selects the first such item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lwglobsrv.h"
#include "session/session.h"

namespace {

const std::string kShiftJisHand = "\x8e\xe8\x95\x5c"; // a trail byte 0x5C

const std::string kScene = "LWSC\n5\n\n"
                           "AddNullObject 10000000 Hips\n"
                           "AddNullObject 10000001 Hand L\n"
                           "AddNullObject 10000002 Arm\n"
                           "AddNullObject 10000003 Arm\n"
                           "AddNullObject 10000004 " +
                           kShiftJisHand + "\n";

TEST(SelectByName, SelectsReplacesAddsAndReportsUnknownNames) {
    struct Step {
        const char *what;
        std::string command; // run through the command service, unless `add`
        bool add;            // selectByName with Shift held: the name alone
        bool done;
        std::vector<uint32_t> selection;
        size_t messages;
    };
    const Step steps[] = {
        {"a name that exists", "selectByName \"Hips\"", false, true, {0x10000000}, 0},
        {"another replaces it", "selectByName \"Hand L\"", false, true, {0x10000001}, 0},
        {"Shift adds", "Hips", true, true, {0x10000001, 0x10000000}, 0},
        {"Shift on a selected item keeps the selection", "Hand L", true, true, {0x10000001, 0x10000000}, 0},
        {"an unknown name changes nothing", "selectByName \"Leg\"", false, false, {0x10000001, 0x10000000}, 1},
        {"unknown with Shift too", "Leg", true, false, {0x10000001, 0x10000000}, 2},
        {"a shared name selects the first in scene order", "selectByName \"Arm\"", false, true, {0x10000002}, 2},
        {"a Shift_JIS name with a 0x5C trail byte",
         "selectByName \"" + kShiftJisHand + "\"",
         false,
         true,
         {0x10000004},
         2},
        {"quotes may be left out", "selectByName Hips", false, true, {0x10000000}, 2},
        {"another command word is refused", "selectByNames \"Arm\"", false, false, {0x10000000}, 2},
    };
    emu::Session session;
    std::string error;
    ASSERT_TRUE(session.loadScene(kScene, "names.lws", error)) << error;
    auto *command = reinterpret_cast<LWCommandFunc *>(emu::globalFunc(LWCOMMANDINTERFACE_GLOBAL, 0));
    ASSERT_NE(command, nullptr);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        bool done = step.add ? session.selectByName(step.command, true) : command(step.command.c_str()) != 0;
        EXPECT_EQ(done, step.done);
        EXPECT_EQ(session.scene.selection, step.selection);
        EXPECT_EQ(session.messages.size(), step.messages);
    }
    EXPECT_EQ(session.messages.at(0).text, "selectByName: no item named \"Leg\" in the scene");
}

} // namespace
