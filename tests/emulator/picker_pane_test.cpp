// The Picker pane of `tessarune serve`: the open editor's picker exported
// afresh as the scene changes (while a page listens, once for a run of
// changes) with the editor's current tab, an instance's picker without an
// editor, clicks on its buttons run in the session, an exported file opened
// from the content directory, and the actions' checks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "test_files.h"
#include "web/served_session.h"
#include "web/web_action.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct PickerPaneFixture : ::testing::Test {
    fs::path folder;
    std::unique_ptr<emu::ServedSession> session;
    // The pane's export waits for quiet; the tests say when they read.
    std::chrono::milliseconds paneQuiet = std::chrono::hours(1);

    void SetUp() override {
        folder = fs::temp_directory_path() / ("tessarune_pane_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "content/sub.xml");
        fs::copy_file(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws", folder / "content/hero.lws");
        session = std::make_unique<emu::ServedSession>(
            emu::ServeOptions{.scenePath = (folder / "content/hero.lws").string(),
                              .contentDir = "",
                              .modulePath = TESSARUNE_MODULE_PATH,
                              .paneQuiet = paneQuiet,
                              .paneMaxDelay = std::chrono::hours(1)});
        std::string error;
        ASSERT_TRUE(session->start(error)) << error;
        // A page listens, as one does in a browser.
        session->watch(true);
    }
    void TearDown() override {
        if (session) session->stop();
        fs::remove_all(folder);
    }

    emu::ActionReply act(const std::string &body) {
        emu::WebAction action;
        std::string reason;
        EXPECT_TRUE(emu::decodeAction(body, action, reason)) << body << ": " << reason;
        return session->perform(action);
    }
    // The state once what was deferred has run, as a page sees it soon after.
    json state() const {
        session->settle();
        return json::parse(session->state());
    }

    // Tab and button index of the button naming `name` in the pane.
    static std::pair<int, int> find(const json &picker, const std::string &name) {
        for (size_t t = 0; t < picker["tabs"].size(); ++t)
            for (size_t b = 0; b < picker["tabs"][t]["buttons"].size(); ++b)
                if (picker["tabs"][t]["buttons"][b]["name"] == name) return {int(t), int(b)};
        ADD_FAILURE() << "no button " << name << " in " << picker.dump();
        return {0, 0};
    }
    std::string click(const std::string &name, bool add) {
        auto [tab, button] = find(state()["picker"], name);
        return json{{"type", "click-picker"}, {"tab", tab}, {"button", button}, {"add", add}}.dump();
    }
};

TEST_F(PickerPaneFixture, TheOpenEditorsPickerIsShownAndPlayed) {
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    json shown = state();
    json picker = shown["picker"];
    ASSERT_TRUE(picker.is_object()) << shown.dump();
    EXPECT_EQ(picker["source"], "editor");
    EXPECT_EQ(picker["instance"], 1);
    EXPECT_EQ(picker["tab"], 0) << "the editor opens on its first tab";
    EXPECT_EQ(picker["character"], "Hero");
    ASSERT_EQ(picker["tabs"].size(), 3u);
    EXPECT_EQ(picker["tabs"][0]["name"], "Body");
    EXPECT_EQ(picker["tabs"][0]["buttons"].size(), 13u);
    EXPECT_EQ(picker["tabs"][1]["buttons"][0]["ncol"], json::array({255, 200, 120}));
    for (const json &tab : picker["tabs"])
        for (const json &button : tab["buttons"]) EXPECT_FALSE(button["broken"]) << button.dump();
    EXPECT_TRUE(shown["messages"].empty()) << "the pane's exports show nothing";
    EXPECT_TRUE(shown["download"].is_null()) << "nor are they offered for download";
    EXPECT_FALSE(shown["scene"]["dirty"]);

    // A click replaces the selection, with add it joins it.
    ASSERT_TRUE(act(click("Chest", false)).ok);
    EXPECT_EQ(state()["selection"], json::array({"10000002"}));
    ASSERT_TRUE(act(click("Head", true)).ok);
    EXPECT_EQ(state()["selection"], json::array({"10000002", "10000003"}));
    ASSERT_TRUE(act(click("Hips", false)).ok);
    EXPECT_EQ(state()["selection"], json::array({"10000001"}));
    // Buttons that are not there change nothing.
    for (const char *body :
         {R"({"type":"click-picker","tab":3,"button":0})", R"({"type":"click-picker","tab":2,"button":1})"}) {
        emu::ActionReply reply = act(body);
        EXPECT_FALSE(reply.ok) << body;
        EXPECT_NE(reply.message.find("has no"), std::string::npos) << reply.message;
    }
    EXPECT_EQ(state()["selection"], json::array({"10000001"}));

    // A Schematic move lays the picker out afresh.
    auto [tab, index] = find(picker, "Hand L");
    json before = picker["tabs"][tab]["buttons"][index];
    ASSERT_TRUE(act(R"({"type":"move-items","moves":[{"id":"10000005","x":9,"y":-9}]})").ok);
    json after = state()["picker"]["tabs"][tab]["buttons"][index];
    EXPECT_EQ(after["name"], "Hand L");
    EXPECT_TRUE(after["x"] != before["x"] || after["y"] != before["y"]) << before.dump() << after.dump();
    // So does a change in the editor: a renamed tab.
    ASSERT_TRUE(act(R"({"type":"set-value","label":"Tab Name","value":"Torso"})").ok);
    EXPECT_EQ(state()["picker"]["tabs"][0]["name"], "Torso");

    // Closed, the pane shows the instance's picker as it now is.
    ASSERT_TRUE(act(R"({"type":"close-panel"})").ok);
    json closed = state()["picker"];
    EXPECT_EQ(closed["source"], "instance");
    EXPECT_EQ(closed["instance"], 1);
    EXPECT_TRUE(closed["tab"].is_null());
    EXPECT_EQ(closed["tabs"][0]["name"], "Torso");
    EXPECT_EQ(closed["tabs"], state()["picker"]["tabs"]);
}

TEST_F(PickerPaneFixture, WhileARequesterIsOpenThePaneKeepsItsPicker) {
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    json shown = state()["picker"];
    EXPECT_EQ(act(R"({"type":"press","label":"Export"})").waiting, "file");
    json asked = state();
    EXPECT_EQ(asked["requester"]["kind"], "file");
    EXPECT_EQ(asked["picker"], shown);
    ASSERT_TRUE(act(R"({"type":"answer","kind":"file","name":"hero.xml"})").ok);
    json done = state();
    ASSERT_TRUE(done["download"].is_object());
    EXPECT_EQ(done["download"]["name"], "hero.xml");
    EXPECT_NE(readFile(folder / "content/hero.xml").find("charSelectPanel"), std::string::npos);
}

// Without an editor the pane shows the instance the page chose, exported
// through the editor as `tessarune export` does, and leaves no trace of it.
TEST_F(PickerPaneFixture, WithoutAnEditorThePaneShowsTheChosenInstance) {
    json first = state();
    json picker = first["picker"];
    ASSERT_TRUE(picker.is_object()) << first.dump();
    EXPECT_EQ(picker["source"], "instance");
    EXPECT_EQ(picker["instance"], 1);
    EXPECT_EQ(picker["chosen"], 0) << "none chosen: the first";
    EXPECT_TRUE(picker["tab"].is_null()) << "no editor, no current tab";
    EXPECT_EQ(picker["character"], "Hero");
    ASSERT_EQ(picker["tabs"].size(), 3u);
    EXPECT_EQ(picker["tabs"][0]["buttons"].size(), 13u);
    EXPECT_TRUE(first["messages"].empty());
    EXPECT_TRUE(first["download"].is_null());
    EXPECT_FALSE(first["scene"]["dirty"]);
    EXPECT_TRUE(first["panel"].is_null() || !first["panel"]["open"].get<bool>()) << "no editor is left open";
    ASSERT_TRUE(act(click("Chest", false)).ok);
    EXPECT_EQ(state()["selection"], json::array({"10000002"}));

    // The editor's export of the same picker is the same.
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    EXPECT_EQ(state()["picker"]["tabs"], picker["tabs"]);
    ASSERT_TRUE(act(R"({"type":"close-panel"})").ok);

    // A second instance, chosen in the pane; while an editor is open the
    // pane shows the editor's picker, and the chosen one once it is closed.
    ASSERT_TRUE(act(R"({"type":"add-master"})").ok);
    ASSERT_TRUE(act(R"({"type":"open-picker","instance":2})").ok);
    json second = state()["picker"];
    EXPECT_EQ(second["source"], "instance");
    EXPECT_EQ(second["instance"], 2);
    EXPECT_EQ(second["chosen"], 2);
    EXPECT_EQ(second["character"], "New_Character");
    ASSERT_EQ(second["tabs"].size(), 1u);
    EXPECT_EQ(second["tabs"][0]["name"], "New_Tab");
    ASSERT_TRUE(act(R"({"type":"open-editor","instance":1})").ok);
    json editor = state()["picker"];
    EXPECT_EQ(editor["source"], "editor");
    EXPECT_EQ(editor["instance"], 1);
    EXPECT_EQ(editor["character"], "Hero");
    ASSERT_TRUE(act(R"({"type":"open-editor","instance":2})").ok) << "an open editor stays on its picker";
    EXPECT_EQ(state()["picker"]["instance"], 1);
    ASSERT_TRUE(act(R"({"type":"close-panel"})").ok);
    EXPECT_EQ(state()["picker"]["character"], "New_Character");

    // Refusals change nothing.
    const std::pair<const char *, const char *> refused[] = {
        {R"({"type":"open-picker","instance":3})", "no Tessarune instance 3"},
        {R"({"type":"open-picker","instance":1,"file":"hero.xml"})", "not both"},
    };
    for (const auto &[body, says] : refused) {
        emu::ActionReply reply = act(body);
        EXPECT_FALSE(reply.ok) << body;
        EXPECT_NE(reply.message.find(says), std::string::npos) << body << ": " << reply.message;
    }
    json last = state();
    EXPECT_EQ(last["picker"]["instance"], 2);
    EXPECT_TRUE(last["messages"].empty()) << last["messages"].dump();
    EXPECT_TRUE(last["download"].is_null());
}

// A click on a row of the editor's tab list changes nothing the export
// writes; the pane follows it all the same.
TEST_F(PickerPaneFixture, ThePaneFollowsTheEditorsCurrentTab) {
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    EXPECT_EQ(state()["picker"]["tab"], 0);
    for (int row : {2, 1}) {
        int y = 91 + 18 * row; // the middle of the tab list's row
        ASSERT_TRUE(act(json{{"type", "mouse"}, {"action", "down"}, {"x", 30}, {"y", y}, {"buttons", 1}}.dump()).ok);
        ASSERT_TRUE(act(json{{"type", "mouse"}, {"action", "up"}, {"x", 30}, {"y", y}, {"buttons", 0}}.dump()).ok);
        EXPECT_EQ(state()["picker"]["tab"], row);
    }
    // A renamed tab is found again once exported afresh.
    ASSERT_TRUE(act(R"({"type":"set-value","label":"Tab Name","value":"Fingers"})").ok);
    json picker = state()["picker"];
    EXPECT_EQ(picker["tabs"][1]["name"], "Fingers");
    EXPECT_EQ(picker["tab"], 1);
    // An opened file has no editor's tab.
    writeFile(folder / "content/spine.xml", "<docroot>\n<category type=\"charSelectPanel\" format=\"1.0\">\n"
                                            "<charactor name=\"H\" top=\"\">\n<tab name=\"Fingers\" image=\"\">\n"
                                            "</tab>\n</charactor>\n</category>\n</docroot>\n");
    ASSERT_TRUE(act(R"({"type":"open-picker","file":"spine.xml"})").ok);
    EXPECT_TRUE(state()["picker"]["tab"].is_null());
}

// The editor gives a picker without tabs one as it opens on it; the pane,
// which only looks, shows the picker as it is and leaves the scene saved.
TEST_F(PickerPaneFixture, APickerWithoutTabsIsShownAsItIs) {
    std::string scene = readFile(folder / "content/hero.lws");
    size_t end = scene.find("EndPlugin\n");
    ASSERT_NE(end, std::string::npos);
    scene.insert(end + 10, "Plugin MasterHandler 2 Tessarune\n{ name \"Empty\" }\nEndPlugin\n");
    writeFile(folder / "content/empty.lws", scene);
    ASSERT_TRUE(act(R"({"type":"open","file":"empty.lws"})").ok);
    ASSERT_TRUE(act(R"({"type":"open-picker","instance":2})").ok);
    json shown = state();
    EXPECT_EQ(shown["picker"]["instance"], 2);
    EXPECT_EQ(shown["picker"]["character"], "Empty");
    EXPECT_TRUE(shown["picker"]["tabs"].empty()) << shown["picker"].dump();
    EXPECT_FALSE(shown["scene"]["dirty"]);
    ASSERT_TRUE(act(R"({"type":"open-editor","instance":2})").ok);
    EXPECT_EQ(state()["picker"]["tabs"].size(), 1u) << "the editor's own";
}

const char kHandWritten[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n<docroot>\n"
                            "<category type=\"charSelectPanel\" format=\"1.0\">\n<charactor name=\"Hand\" top=\"\">\n"
                            "<tab name=\"Spine\" image=\"\">\n"
                            "<item><button x=\"1\" y=\"2\" w=\"30\" h=\"14\" ncol=\"1,2,3\" scol=\"4,5,6\">C</button>"
                            "<command>selectByName \"Chest\"</command></item>\n"
                            "<item><button x=\"1\" y=\"20\" w=\"30\" h=\"14\" ncol=\"1,2,3\" scol=\"4,5,6\"></button>"
                            "<command>selectByName \"\"</command></item>\n"
                            "<item><button x=\"1\" y=\"40\" w=\"30\" h=\"14\" ncol=\"1,2,3\" scol=\"4,5,6\">T</button>"
                            "<command>selectByName \"Tail\"</command></item>\n"
                            "</tab>\n</charactor>\n</category>\n</docroot>\n";

TEST_F(PickerPaneFixture, AnExportedFileOfTheContentDirectoryIsPlayed) {
    writeFile(folder / "content/spine.xml", kHandWritten);
    writeFile(folder / "content/bad.xml", "<docroot>\n<category type=\"other\"/>\n</docroot>\n");
    writeFile(folder / "outside.xml", kHandWritten);
    fs::create_symlink(folder / "outside.xml", folder / "content/link.xml");
    // Files that are read name themselves as the page named them.
    struct Refused {
        const char *file;
        const char *says;
        bool read;
    } refused[] = {
        {"../outside.xml", "..", false}, {"/etc/passwd", "", false},
        {"link.xml", "", false},         {"missing.xml", "missing.xml", true},
        {"sub.xml", "sub.xml", true},    {"bad.xml", "bad.xml:1: no <category", true},
    };
    for (const Refused &bad : refused) {
        emu::ActionReply reply = act(json{{"type", "open-picker"}, {"file", bad.file}}.dump());
        EXPECT_FALSE(reply.ok) << bad.file;
        EXPECT_NE(reply.message.find(bad.says), std::string::npos) << bad.file << ": " << reply.message;
        if (bad.read) {
            EXPECT_EQ(reply.message.rfind(bad.file, 0), 0u) << reply.message;
        }
    }
    EXPECT_EQ(state()["picker"]["source"], "instance") << "unchanged by the refusals";

    ASSERT_TRUE(act(R"({"type":"open-picker","file":"spine.xml"})").ok);
    json picker = state()["picker"];
    EXPECT_EQ(picker["source"], "file");
    EXPECT_EQ(picker["file"], "spine.xml");
    EXPECT_EQ(picker["character"], "Hand");
    json buttons = picker["tabs"][0]["buttons"];
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_FALSE(buttons[0]["broken"]);
    EXPECT_TRUE(buttons[1]["broken"]) << "an item gone from the scene";
    EXPECT_TRUE(buttons[2]["broken"]) << "a name no item has";
    EXPECT_EQ(buttons[2]["scol"], json::array({4, 5, 6}));

    ASSERT_TRUE(act(R"({"type":"click-picker","tab":0,"button":0})").ok);
    EXPECT_EQ(state()["selection"], json::array({"10000002"}));
    ASSERT_TRUE(act(R"({"type":"click-picker","tab":0,"button":2,"add":true})").ok);
    json after = state();
    EXPECT_EQ(after["selection"], json::array({"10000002"})) << "Tail selects nothing";
    ASSERT_FALSE(after["messages"].empty());
    EXPECT_NE(after["messages"].back().get<std::string>().find("\"Tail\""), std::string::npos);

    // The file stays shown while the editor opens; no file: the editor's picker.
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    EXPECT_EQ(state()["picker"]["file"], "spine.xml");
    ASSERT_TRUE(act(R"({"type":"open-picker"})").ok);
    EXPECT_EQ(state()["picker"]["source"], "editor");
    EXPECT_EQ(state()["picker"]["tabs"].size(), 3u);
}

// Exports cost a file the module writes and the pane reads back: none while
// no page listens, and one for a run of changes, not one per change.
TEST_F(PickerPaneFixture, ThePaneExportsWhileAPageListensAndOnceForARunOfChanges) {
    // The look the page's arrival asked for has been taken, whenever the
    // session thread got to it.
    json shown = state()["picker"];
    uint64_t exports = session->paneExports();
    session->watch(false);
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(act(json{{"type", "set-value"}, {"label", "Width"}, {"value", std::to_string(300 + i)}}.dump()).ok);
    EXPECT_EQ(state()["picker"], shown) << "nobody looks";
    EXPECT_EQ(session->paneExports(), exports);

    session->watch(true);
    EXPECT_EQ(state()["picker"]["tabs"].size(), 3u) << "a page listens: the pane is brought up to date";
    EXPECT_EQ(session->paneExports(), exports + 1);

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(act(json{{"type", "set-value"}, {"label", "Tab Name"}, {"value", "T" + std::to_string(i)}}.dump()).ok);
    EXPECT_EQ(state()["picker"]["tabs"][0]["name"], "T19");
    EXPECT_EQ(session->paneExports(), exports + 2) << "twenty changes, one export";
    EXPECT_EQ(state()["picker"]["tabs"][0]["name"], "T19");
    EXPECT_EQ(session->paneExports(), exports + 2) << "nothing changed since";
}

struct QuietPaneFixture : PickerPaneFixture {
    QuietPaneFixture() { paneQuiet = std::chrono::milliseconds(20); }
};

// Without anyone asking, the pane catches up once the session is quiet.
TEST_F(QuietPaneFixture, ThePaneCatchesUpWhenTheSessionIsQuiet) {
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    ASSERT_TRUE(act(R"({"type":"set-value","label":"Tab Name","value":"Quiet"})").ok);
    std::string name;
    for (int tries = 0; tries < 500 && name != "Quiet"; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        json picker = json::parse(session->state())["picker"];
        name = picker.is_object() && !picker["tabs"].empty() ? picker["tabs"][0]["name"].get<std::string>() : "";
    }
    EXPECT_EQ(name, "Quiet");
}

TEST(PickerPaneActionTest, ClicksAndOpeningsDecodeStrictly) {
    emu::WebAction action;
    std::string reason;
    ASSERT_TRUE(emu::decodeAction(R"({"type":"click-picker","tab":2,"button":7,"add":true})", action, reason));
    EXPECT_EQ(action.type, emu::ActionType::ClickPicker);
    EXPECT_EQ(action.tab, 2);
    EXPECT_EQ(action.button, 7);
    EXPECT_TRUE(action.add);
    ASSERT_TRUE(emu::decodeAction(R"({"type":"open-picker","file":"sub/hero.xml"})", action, reason));
    EXPECT_EQ(action.type, emu::ActionType::OpenPicker);
    EXPECT_EQ(action.file, "sub/hero.xml");
    ASSERT_TRUE(emu::decodeAction(R"({"type":"open-picker"})", action, reason));
    EXPECT_EQ(action.file, "");
    EXPECT_EQ(action.instance, 0);
    ASSERT_TRUE(emu::decodeAction(R"({"type":"open-picker","instance":2})", action, reason));
    EXPECT_EQ(action.instance, 2);

    const std::pair<const char *, const char *> bad[] = {
        {R"({"type":"click-picker","tab":0})", "click-picker: missing field \"button\""},
        {R"({"type":"click-picker","tab":-1,"button":0})", "click-picker: \"tab\" is out of range"},
        {R"({"type":"click-picker","tab":0,"button":1.5})", "click-picker: \"button\" must be an integer"},
        {R"({"type":"click-picker","tab":0,"button":0,"add":1})", "click-picker: \"add\" must be true or false"},
        {R"({"type":"click-picker","tab":0,"button":0,"name":"Hips"})", "click-picker: unknown field \"name\""},
        {R"({"type":"open-picker","file":7})", "open-picker: \"file\" must be a string"},
        {R"({"type":"open-picker","instance":0})", "open-picker: \"instance\" is out of range"},
        {R"({"type":"open-picker","instance":"2"})", "open-picker: \"instance\" must be an integer"},
    };
    for (const auto &[body, expected] : bad) {
        EXPECT_FALSE(emu::decodeAction(body, action, reason)) << body;
        EXPECT_EQ(reason, expected) << body;
    }
}

} // namespace
