// The current tab's settings given to other tabs through the editor's
// controls, checked in what the instance saves.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "module_fixture.h"
#include "session/panel_reader.h"
#include "session/tab_settings.h"
#include "ui/panel_controls.h"
#include "ui/panel_surface.h"
#include "web/web_action.h"

namespace {

// Three tabs that differ in every setting; each holds its own items.
constexpr char kScene[] = R"(LWSC
5

AddNullObject 10000000 Hips
AddNullObject 10000001 Hand

Plugin MasterHandler 1 Tessarune
{ name "Hero" }
{ tab
  { name "Body" }
  { w 400 }
  { h 400 }
  { top 8 }
  { left 8 }
  { ncol 255 255 255 }
  { scol 0 255 0 }
  { butw 14 }
  { buth 14 }
  { butname 1 }
  { butfit 1 }
  { itemid
    { id 268435456 }
  }
}
{ tab
  { name "Hands" }
  { w 300 }
  { h 200 }
  { top 4 }
  { left 4 }
  { ncol 255 200 120 }
  { scol 255 60 60 }
  { butw 20 }
  { buth 16 }
  { butname 0 }
  { butfit 0 }
  { itemid
    { id 268435457 }
  }
}
{ tab
  { name "Face" }
  { w 120 }
  { h 150 }
  { top 0 }
  { left 30 }
  { ncol 10 20 30 }
  { scol 40 50 60 }
  { butw 8 }
  { buth 9 }
  { butname 1 }
  { butfit 0 }
}
EndPlugin
)";

// Each tab's leaf lines as the save writes them ("w 400"), in order; the
// item lines under "itemid" kept as they are.
using SavedTab = std::map<std::string, std::string>;

std::vector<SavedTab> savedTabs(const std::string &scene) {
    std::vector<SavedTab> tabs;
    std::istringstream lines(scene);
    std::string line;
    bool inItems = false;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        std::string text = line.substr(start);
        if (text == "{ tab") {
            tabs.emplace_back();
            inItems = false;
        } else if (tabs.empty()) {
            continue;
        } else if (text == "{ itemid") {
            inItems = true;
        } else if (text.rfind("{ ", 0) == 0 && text.back() == '}') {
            std::string body = text.substr(2, text.size() - 4);
            std::string key = body.substr(0, body.find(' '));
            std::string value = body.substr(key.size() + 1);
            if (inItems)
                tabs.back()["items"] += value + " ";
            else
                tabs.back()[key] = value;
        } else if (text == "EndPlugin") {
            break;
        }
    }
    return tabs;
}

// A missing key reads as empty, without adding it.
std::string field(const SavedTab &tab, const std::string &key) {
    auto found = tab.find(key);
    return found != tab.end() ? found->second : std::string();
}

const char *const kSettingKeys[] = {"w", "h", "top", "left", "ncol", "scol", "butw", "buth", "butname", "butfit"};

struct TabSettings : ModuleFixture {
    void SetUp() override {
        ModuleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(session.loadScene(kScene, "tabs.lws", error)) << error;
        ASSERT_EQ(session.instances.size(), 1u);
        ASSERT_EQ(session.openOptions(session.instances[0].get()), nullptr);
        before = savedTabs(session.saveScene());
        ASSERT_EQ(before.size(), 3u);
    }

    emu::Panel &panel() { return *session.shownPanel(); }

    void clickTab(int row) {
        std::string reason;
        int y = 64 + 18 * (row + 1) + 9;
        ASSERT_TRUE(session.mouse(emu::MouseAction::Down, 60, y, reason)) << reason;
        ASSERT_TRUE(session.mouse(emu::MouseAction::Up, 60, y, reason)) << reason;
    }

    void type(const std::string &label, int index, const std::string &text) {
        std::string reason;
        emu::Control *control = session.control({label, index}, reason);
        ASSERT_NE(control, nullptr) << reason;
        session.beginStep("Type " + label);
        ASSERT_TRUE(session.setValue(*control, text, reason)) << reason;
        session.endStep();
    }

    bool give(const std::vector<emu::TabPick> &picks, emu::TabSettingsReport &report, std::string &reason) {
        session.beginStep("Settings to all tabs");
        bool done = emu::settingsToTabs(session, picks, report, reason);
        session.endStep();
        return done;
    }

    std::vector<SavedTab> before;
};

// The current tab edited through its fields (the module clamps what it
// takes), then given to every other tab: each saves the current tab's
// settings, keeps its name and items, and one undo restores them all.
TEST_F(TabSettings, EveryOtherTabTakesTheCurrentTabsSettings) {
    struct Case {
        const char *what;
        int currentRow;
        const char *label;
        int index;
        const char *typed;
        const char *key;
        const char *saved;
    };
    const Case cases[] = {
        {"a width below the least", 1, "Width", 1, "50", "w", "100"},
        {"a width beyond the most", 0, "Width", 1, "5000", "w", "1024"},
        {"a negative margin", 1, "Margin Top", 0, "-3", "top", "0"},
        {"a button height", 1, "Height", 2, "1", "buth", "2"},
        {"a flag", 0, "Button Text", 0, "0", "butname", "0"},
        {"the fit flag", 2, "Fit Text Size", 0, "1", "butfit", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clickTab(c.currentRow);
        type(c.label, c.index, c.typed);
        std::vector<SavedTab> edited = savedTabs(session.saveScene());
        ASSERT_EQ(field(edited[c.currentRow], c.key), c.saved);

        emu::TabSettingsReport report;
        std::string reason;
        ASSERT_TRUE(give({}, report, reason)) << reason;
        EXPECT_EQ(report.tabsChanged, 2);
        EXPECT_EQ("\"" + emu::highlightedTab(panel()).value_or("") + "\"", field(before[c.currentRow], "name"));
        std::vector<SavedTab> after = savedTabs(session.saveScene());
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[c.currentRow], edited[c.currentRow]) << "the current tab changed";
        for (size_t tab = 0; tab < after.size(); ++tab) {
            EXPECT_EQ(field(after[tab], "name"), field(before[tab], "name"));
            EXPECT_EQ(field(after[tab], "items"), field(before[tab], "items"));
            for (const char *key : kSettingKeys)
                EXPECT_EQ(field(after[tab], key), field(edited[c.currentRow], key)) << key;
        }

        ASSERT_TRUE(session.undo(reason)) << reason;
        EXPECT_EQ(savedTabs(session.saveScene()), edited);
        ASSERT_TRUE(session.undo(reason)) << reason; // the edit of the field
        EXPECT_EQ(savedTabs(session.saveScene()), before);
    }
}

// Colours go through the picker each swatch opens; the front end's own
// answer to the picker is left in place.
TEST_F(TabSettings, ColoursGoThroughThePickerAndTheFrontEndsAnswerStays) {
    int asked = 0;
    session.answerColorPick = [&](LWColorPickLocal &request) {
        ++asked;
        request.red = 1.0f / 255.0f;
        request.green = 128.0f / 255.0f;
        request.blue = 254.0f / 255.0f;
        return true;
    };
    clickTab(2);
    std::string reason;
    emu::Control *swatch = session.control({"Select Color", 0}, reason);
    ASSERT_NE(swatch, nullptr) << reason;
    session.beginStep("Press Select Color");
    ASSERT_TRUE(session.press(*swatch, reason)) << reason;
    session.endStep();
    ASSERT_EQ(asked, 1);
    std::string chosen = field(savedTabs(session.saveScene())[2], "scol");

    emu::TabSettingsReport report;
    ASSERT_TRUE(give({}, report, reason)) << reason;
    EXPECT_EQ(asked, 1) << "the front end was asked for a colour it did not choose";
    ASSERT_TRUE(session.answerColorPick);
    for (const SavedTab &tab : savedTabs(session.saveScene())) {
        EXPECT_EQ(tab.at("scol"), chosen);
        EXPECT_EQ(tab.at("ncol"), "10 20 30");
    }
}

// Picks by name or by place change those tabs only; a pick of no tab is
// refused before anything changes; the current tab in the picks is skipped.
TEST_F(TabSettings, PickedTabsOnly) {
    struct Case {
        const char *what;
        std::vector<emu::TabPick> picks;
        bool done;
        std::vector<bool> changed; // Body is current
    };
    const Case cases[] = {
        {"by name", {{std::string("Face"), 0}}, true, {false, false, true}},
        {"by place", {{std::nullopt, 1}}, true, {false, true, false}},
        {"the current tab among them", {{std::string("Body"), 0}, {std::nullopt, 2}}, true, {false, false, true}},
        {"a name no tab has", {{std::string("Tail"), 0}}, false, {false, false, false}},
        {"a place past the list", {{std::nullopt, 3}}, false, {false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        emu::TabSettingsReport report;
        std::string reason;
        EXPECT_EQ(give(c.picks, report, reason), c.done) << reason;
        if (!c.done) {
            EXPECT_FALSE(reason.empty());
        }
        std::vector<SavedTab> after = savedTabs(session.saveScene());
        for (size_t tab = 0; tab < after.size(); ++tab)
            EXPECT_EQ(field(after[tab], "w"), c.changed[tab] ? field(before[0], "w") : field(before[tab], "w"))
                << "tab " << tab;
        EXPECT_EQ(shownValue(*session.control({"Tab Name", 0}, reason)), "Body");
        if (c.done) {
            ASSERT_TRUE(session.undo(reason)) << reason;
        }
        EXPECT_EQ(savedTabs(session.saveScene()), before);
    }
}

// With one tab there is nothing to give, and the summary says so; with no
// editor shown the request is refused.
TEST_F(TabSettings, OneTabOrNoEditorDoesNothing) {
    std::string reason;
    emu::Control *remove = session.control({"Delete", 1}, reason);
    ASSERT_NE(remove, nullptr) << reason;
    ASSERT_TRUE(session.press(*remove, reason)) << reason;
    ASSERT_TRUE(session.press(*remove, reason)) << reason;
    ASSERT_EQ(emu::tabNames(panel()).size(), 1u);
    std::string saved = session.saveScene();
    emu::TabSettingsReport report;
    ASSERT_TRUE(give({}, report, reason)) << reason;
    EXPECT_EQ(report.tabsChanged, 0);
    EXPECT_NE(report.summary.find("one tab"), std::string::npos) << report.summary;
    EXPECT_EQ(session.saveScene(), saved);

    ASSERT_TRUE(session.closePanel(reason)) << reason;
    EXPECT_FALSE(emu::settingsToTabs(session, {}, report, reason));
    EXPECT_NE(reason.find("editor"), std::string::npos) << reason;
}

// A tab is reached through its row: with every tab shown the settings reach
// them all; once the list scrolls, the request is refused, changing nothing.
TEST_F(TabSettings, OnlyAListThatShowsEveryTabIsTaken) {
    const struct {
        int added;
        bool done;
    } cases[] = {{4, true}, {5, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.added);
        std::string reason, error;
        ASSERT_TRUE(session.loadScene(kScene, "tabs.lws", error)) << error;
        ASSERT_EQ(session.openOptions(session.instances[0].get()), nullptr);
        emu::Control *add = session.control({"Add", 0}, reason);
        ASSERT_NE(add, nullptr) << reason;
        for (int i = 0; i < c.added; ++i) ASSERT_TRUE(session.press(*add, reason)) << reason;
        clickTab(0);
        type("Width", 0, "777");
        std::string saved = session.saveScene();
        emu::TabSettingsReport report;
        EXPECT_EQ(give({}, report, reason), c.done) << reason;
        if (c.done) {
            EXPECT_EQ(report.tabsChanged, 2 + c.added);
            for (const SavedTab &tab : savedTabs(session.saveScene())) EXPECT_EQ(field(tab, "w"), "777");
        } else {
            EXPECT_NE(reason.find("more tabs than it shows"), std::string::npos) << reason;
            EXPECT_EQ(session.saveScene(), saved);
        }
    }
}

// The page's action: tabs by name or by place, or none for every other tab.
TEST(SettingsToTabsAction, DecodesNamesAndPlacesAndRefusesTheRest) {
    struct Case {
        const char *body;
        bool decoded;
        size_t tabs;
    };
    const Case cases[] = {
        {R"({"type":"settings-to-tabs"})", true, 0},
        {R"({"type":"settings-to-tabs","tabs":[]})", true, 0},
        {R"({"type":"settings-to-tabs","tabs":["Hands",2]})", true, 2},
        {R"({"type":"settings-to-tabs","tabs":[-1]})", false, 0},
        {R"({"type":"settings-to-tabs","tabs":[1.5]})", false, 0},
        {R"({"type":"settings-to-tabs","tabs":[true]})", false, 0},
        {R"({"type":"settings-to-tabs","tabs":"Hands"})", false, 0},
        {R"({"type":"settings-to-tabs","tab":0})", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        emu::WebAction action;
        std::string reason;
        ASSERT_EQ(emu::decodeAction(c.body, action, reason), c.decoded) << reason;
        if (!c.decoded) {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        EXPECT_EQ(action.type, emu::ActionType::SettingsToTabs);
        ASSERT_EQ(action.tabs.size(), c.tabs);
    }
    emu::WebAction action;
    std::string reason;
    ASSERT_TRUE(emu::decodeAction(R"({"type":"settings-to-tabs","tabs":["Hands",2]})", action, reason)) << reason;
    EXPECT_EQ(action.tabs[0].name, "Hands");
    EXPECT_FALSE(action.tabs[1].name);
    EXPECT_EQ(action.tabs[1].index, 2);
}

} // namespace
