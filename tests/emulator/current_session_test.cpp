// One session is current at a time, and the services and the screen are the
// current session's: whatever a session asks of them lands in its own scene,
// messages and screen, and a record the services hand one session is never
// rewritten by another's request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lwglobsrv.h"
#include "scene/scene.h"
#include "session/session.h"
#include "ui/screen.h"

namespace {

constexpr uint32_t kFirstNull = 0x10000000u;
constexpr uint32_t kSecondNull = 0x10000001u;

// A session whose scene holds two nulls named after `stem`.
std::unique_ptr<emu::Session> sessionOf(const std::string &stem) {
    auto session = std::make_unique<emu::Session>();
    std::string error;
    const std::string scene =
        "LWSC\n5\n\nAddNullObject 10000000 " + stem + " A\nAddNullObject 10000001 " + stem + " B\n";
    EXPECT_TRUE(session->loadScene(scene, stem + ".lws", error)) << error;
    return session;
}

// What the services answer and where what they report goes, for the session
// expected to be current (or none).
void expectServedBy(emu::Session *expected, const std::string &stem, const char *step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(emu::Session::current(), expected);
    EXPECT_EQ(emu::Screen::current(), expected != nullptr ? &expected->screen : nullptr);
    auto *items = static_cast<LWItemInfo *>(emu::globalFunc(LWITEMINFO_GLOBAL, 0));
    auto *messages = static_cast<LWMessageFuncs *>(emu::globalFunc(LWMESSAGEFUNCS_GLOBAL, 0));
    if (expected == nullptr) {
        EXPECT_EQ(items, nullptr) << "no session answers";
        return;
    }
    ASSERT_NE(items, nullptr);
    ASSERT_NE(messages, nullptr);
    const char *name = items->name(emu::toItemID(kFirstNull));
    EXPECT_EQ(std::string(name != nullptr ? name : "(null)"), stem + " A");
    size_t before = expected->messages.size();
    messages->info(step, nullptr);
    ASSERT_EQ(expected->messages.size(), before + 1);
    EXPECT_EQ(expected->messages.back().text, step);
}

TEST(CurrentSession, ServicesAndScreenFollowTheCurrentSession) {
    std::unique_ptr<emu::Session> first = sessionOf("First");
    expectServedBy(first.get(), "First", "the first made");
    std::unique_ptr<emu::Session> second = sessionOf("Second");
    expectServedBy(second.get(), "Second", "the second made");
    first->makeCurrent();
    expectServedBy(first.get(), "First", "the first made current again");
    second.reset();
    expectServedBy(first.get(), "First", "the second destroyed while the first is current");
    first.reset();
    expectServedBy(nullptr, "", "both destroyed");
}

TEST(CurrentSession, EachSessionKeepsItsOwnInterfaceRecord) {
    std::unique_ptr<emu::Session> first = sessionOf("First");
    first->select({kFirstNull});
    auto *firstInfo = static_cast<LWInterfaceInfo *>(emu::globalFunc(LWINTERFACEINFO_GLOBAL, 0));
    ASSERT_NE(firstInfo, nullptr);

    std::unique_ptr<emu::Session> second = sessionOf("Second");
    second->select({kSecondNull, kFirstNull});
    auto *secondInfo = static_cast<LWInterfaceInfo *>(emu::globalFunc(LWINTERFACEINFO_GLOBAL, 0));
    ASSERT_NE(secondInfo, nullptr);
    EXPECT_NE(firstInfo, secondInfo);

    ASSERT_NE(firstInfo->selItems, nullptr);
    EXPECT_EQ(firstInfo->selItems[0], emu::toItemID(kFirstNull)) << "the second's request left the first's alone";
    EXPECT_EQ(firstInfo->selItems[1], nullptr);
    ASSERT_NE(secondInfo->selItems, nullptr);
    EXPECT_EQ(secondInfo->selItems[0], emu::toItemID(kSecondNull));
    EXPECT_EQ(secondInfo->selItems[1], emu::toItemID(kFirstNull));
    EXPECT_EQ(secondInfo->selItems[2], nullptr);
}

} // namespace
