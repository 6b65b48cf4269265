// A session owns everything the module made in it: destroying one with the
// editor open, and with a panel and a raster nobody freed, leaves nothing
// behind (LeakSanitizer fails the run otherwise), and two sessions keep their
// screens apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "loader/module_loader.h"
#include "lwpanel.h"
#include "lwraster.h"
#include "session/session.h"
#include "ui/panel_controls.h"
#include "ui/panel_surface.h"
#include "ui/raster_services.h"

namespace {

constexpr char kHero[] = TESSARUNE_SOURCE_DIR "/examples/hero.lws";

// Loads the module and the example scene and opens the editor on its picker.
void openEditor(emu::Session &session) {
    std::string error;
    ASSERT_TRUE(emu::loadModule(session, TESSARUNE_MODULE_PATH, error)) << error;
    ASSERT_TRUE(session.loadSceneFile(kHero, error)) << error;
    ASSERT_NE(session.firstPicker(), nullptr);
    session.openOptions(session.firstPicker());
    ASSERT_NE(session.shownPanel(), nullptr);
}

TEST(SessionLifetime, AThousandSessionsWithAPanelOpenLeaveNothingBehind) {
    for (int cycle = 0; cycle < 1000; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            emu::Session session;
            ASSERT_EQ(emu::Session::current(), &session);
            openEditor(session);
            // What a careless caller leaves: a panel with a control, and a raster.
            auto *panels = static_cast<LWPanelFuncs *>(emu::globalFunc(LWPANELFUNCS_GLOBAL, 0));
            auto *rasters = static_cast<LWRasterFuncs *>(emu::globalFunc(LWRASTERFUNCS_GLOBAL, 0));
            ASSERT_NE(panels, nullptr);
            ASSERT_NE(rasters, nullptr);
            LWPanelID stray = panels->create("Stray", nullptr);
            LWPanControlDesc desc{LWT_STRING, 10, 0};
            ASSERT_NE(panels->addControl(stray, "EditControl", &desc, "Name"), nullptr);
            panels->open(stray, 0);
            ASSERT_NE(rasters->create(40, 20, 0), nullptr);
            EXPECT_EQ(session.screen.panels().size(), 2u);
            EXPECT_GT(emu::liveRasterCount(), 0);
        }
        ASSERT_EQ(emu::Session::current(), nullptr);
        EXPECT_EQ(emu::globalFunc(LWPANELFUNCS_GLOBAL, 0), nullptr) << "no session answers once it is gone";
    }
}

TEST(SessionLifetime, TwoSessionsKeepTheirScreensApart) {
    auto first = std::make_unique<emu::Session>();
    openEditor(*first);
    emu::Panel *firstPanel = first->shownPanel();
    LWPanelID firstHandle = emu::panelID(firstPanel);

    emu::Session second;
    ASSERT_EQ(emu::Session::current(), &second);
    second.screen.setDisplaySize(640, 480);
    EXPECT_EQ(first->screen.display().width, 1920);
    EXPECT_EQ(emu::panelFromID(firstHandle), nullptr) << "a panel of another session is no handle here";
    EXPECT_EQ(second.shownPanel(), nullptr);

    first->makeCurrent();
    EXPECT_EQ(emu::panelFromID(firstHandle), firstPanel);
    second.makeCurrent();

    // Destroying a session that is not current tears it down through its own
    // screen and leaves the current one current.
    first.reset();
    EXPECT_EQ(emu::Session::current(), &second);
    EXPECT_EQ(second.screen.display().width, 640);
}

// A front end looks again only when `changes()` grew: after the scene, the
// selection, the instances, the messages or what a panel shows changed.
TEST(SessionLifetime, ChangesGrowWithWhatAFrontEndShows) {
    emu::Session session;
    openEditor(session);
    struct Case {
        const char *what;
        void (*act)(emu::Session &);
    };
    const Case cases[] = {
        {"a selection", [](emu::Session &s) { s.select({s.scene.items.front().id}); }},
        {"an item moved", [](emu::Session &s) { s.moveItem(s.scene.items.front().id, 3, 4); }},
        {"a press redraws the panel",
         [](emu::Session &s) {
             std::string reason;
             emu::Control *add = s.control(emu::ControlRef{"Add", 0}, reason);
             ASSERT_NE(add, nullptr) << reason;
             ASSERT_TRUE(s.press(*add, reason)) << reason;
         }},
        {"an instance added",
         [](emu::Session &s) {
             std::string error;
             ASSERT_NE(s.addMaster(error), nullptr) << error;
         }},
        {"the panel closed",
         [](emu::Session &s) {
             std::string reason;
             ASSERT_TRUE(s.closePanel(reason)) << reason;
         }},
    };
    for (const Case &c : cases) {
        uint64_t before = session.changes();
        c.act(session);
        EXPECT_GT(session.changes(), before) << c.what;
    }
    uint64_t settled = session.changes();
    std::string reason;
    EXPECT_FALSE(session.closePanel(reason)) << "no panel is shown any more";
    EXPECT_EQ(session.changes(), settled) << "nothing changed";
}

} // namespace
