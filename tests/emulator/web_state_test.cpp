// The published state of `tessarune serve`: versions per part and per item,
// the whole state, and the changes after a version, as a page that holds
// that version receives them; and the editor's rows it publishes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "web/published_state.h"
#include "web/served_session.h"
#include "web/web_action.h"

namespace {

using json = nlohmann::json;

// One publish: the texts of the parts "a" and "b", and the items' texts
// with the indices said to have changed (no items: unchanged).
struct Publish {
    std::string a, b;
    std::vector<std::string> items;
    std::vector<size_t> changed;
    bool withItems = true;
};

bool publish(emu::PublishedState &state, const Publish &step) {
    emu::ItemTexts items{step.items, step.changed};
    return state.publish({{"a", step.a}, {"b", step.b}}, step.withItems ? &items : nullptr);
}

json changes(const emu::PublishedState &state, uint64_t since) {
    uint64_t version = 0;
    json answer = json::parse(state.changesSince(since, version));
    EXPECT_EQ(answer["version"], version);
    return answer;
}

TEST(PublishedStateTest, EachStepMovesTheVersionOnOnlyWhenSomethingDiffers) {
    struct Step {
        const char *what;
        Publish publish;
        bool moves;
    } steps[] = {
        {"the first", {"1", "[]", {"{\"n\":0}", "{\"n\":1}"}, {0, 1}}, true},
        {"the same again", {"1", "[]", {"{\"n\":0}", "{\"n\":1}"}, {0, 1}}, false},
        {"items unchanged", {"1", "[]", {}, {}, false}, false},
        {"a part", {"2", "[]", {}, {}, false}, true},
        {"an item said to change but the same", {"2", "[]", {"{\"n\":0}", "{\"n\":1}"}, {1}}, false},
        {"an item", {"2", "[]", {"{\"n\":0}", "{\"n\":9}"}, {1}}, true},
        {"an item no longer there", {"2", "[]", {"{\"n\":0}"}, {0}}, true},
    };
    emu::PublishedState state;
    uint64_t version = 0;
    for (const Step &step : steps) {
        EXPECT_EQ(publish(state, step.publish), step.moves) << step.what;
        version += step.moves ? 1 : 0;
        EXPECT_EQ(state.version(), version) << step.what;
    }
    json whole = json::parse(*state.whole());
    EXPECT_EQ(whole, json::parse(R"({"version":4,"a":2,"b":[],"items":[{"n":0}]})"));
}

TEST(PublishedStateTest, ChangesAfterAVersionHoldWhatChangedSince) {
    emu::PublishedState state;
    publish(state, {"1", "\"x\"", {"{\"n\":0}", "{\"n\":1}", "{\"n\":2}"}, {0, 1, 2}}); // version 1
    publish(state, {"2", "\"x\"", {}, {}, false});                                      // 2: a
    publish(state, {"2", "\"x\"", {"{\"n\":0}", "{\"n\":5}", "{\"n\":2}"}, {1}});       // 3: item 1
    publish(state, {"2", "\"y\"", {"{\"n\":0}", "{\"n\":5}", "{\"n\":7}"}, {2}});       // 4: b, item 2
    struct Case {
        uint64_t since;
        const char *expected;
    } cases[] = {
        {4, R"({"version":4,"since":4})"},
        {3, R"({"version":4,"since":3,"b":"y","itemChanges":[{"index":2,"item":{"n":7}}]})"},
        {2, R"({"version":4,"since":2,"b":"y","itemChanges":[{"index":1,"item":{"n":5}},{"index":2,"item":{"n":7}}]})"},
        {1,
         R"({"version":4,"since":1,"a":2,"b":"y","itemChanges":[{"index":1,"item":{"n":5}},{"index":2,"item":{"n":7}}]})"},
        {0, R"({"version":4,"since":0,"a":2,"b":"y","items":[{"n":0},{"n":5},{"n":7}]})"},
        // A version the state never had: the whole state, without "since".
        {9, R"({"version":4,"a":2,"b":"y","items":[{"n":0},{"n":5},{"n":7}]})"},
    };
    for (const Case &c : cases) EXPECT_EQ(changes(state, c.since), json::parse(c.expected)) << "since " << c.since;

    // Another number of items: the list comes whole to every page that had fewer or more.
    publish(state, {"2", "\"y\"", {"{\"n\":0}", "{\"n\":5}"}, {0, 1}});
    EXPECT_EQ(changes(state, 4), json::parse(R"({"version":5,"since":4,"items":[{"n":0},{"n":5}]})"));
}

// A large part handed over as the same shared text while it stands (the
// Picker pane's buttons): later publishes leave it as it was, and only what
// did change goes to a page that holds an older version.
TEST(PublishedStateTest, ASharedPartStandsUntilItsTextChanges) {
    emu::PublishedState state;
    auto big = std::make_shared<const std::string>("[" + std::string(1 << 20, ' ') + "1]");
    ASSERT_TRUE(state.publish({{"big", big}, {"b", "1"}}, nullptr));
    uint64_t first = state.version();
    EXPECT_FALSE(state.publish({{"big", big}, {"b", "1"}}, nullptr)) << "nothing differs";
    auto same = std::make_shared<const std::string>(*big);
    EXPECT_FALSE(state.publish({{"big", same}, {"b", "1"}}, nullptr)) << "an equal text is no change";
    ASSERT_TRUE(state.publish({{"big", same}, {"b", "2"}}, nullptr));
    json after = changes(state, first);
    EXPECT_FALSE(after.contains("big"));
    EXPECT_EQ(after["b"], 2);
    EXPECT_EQ(json::parse(*state.whole())["big"], json::array({1}));
    ASSERT_TRUE(state.publish({{"big", "[3]"}, {"b", "2"}}, nullptr));
    EXPECT_EQ(changes(state, first + 1)["big"], json::array({3}));
}

TEST(PublishedStateTest, WaitersWakeOnANewVersionAndWhenTheStateEnds) {
    emu::PublishedState state;
    publish(state, {"1", "1", {}, {}});
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        publish(state, {"2", "1", {}, {}, false});
    });
    EXPECT_EQ(state.waitForChange(1, std::chrono::seconds(10)), 2u);
    later.join();
    EXPECT_EQ(state.waitForChange(2, std::chrono::milliseconds(20)), 2u) << "nothing new: the timeout";
    std::thread ending([&] { state.end(); });
    EXPECT_EQ(state.waitForChange(2, std::chrono::seconds(10)), 2u);
    ending.join();
    EXPECT_TRUE(state.ended());
}

// The rows of the editor's item list as the state publishes them: read from
// the editor's data, so an ID no item has keeps its row, marked missing, and
// the rows after it stay in their places (the list draws nothing for it).
struct EditorRowsFixture : ::testing::Test {
    std::filesystem::path folder;
    std::unique_ptr<emu::ServedSession> session;

    // The example scene with the IDs `from` of its picker replaced by `to`.
    void serve(const std::vector<std::pair<std::string, std::string>> &replaced) {
        folder = std::filesystem::temp_directory_path() / ("tessarune_rows_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ifstream in(std::filesystem::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto &[from, to] : replaced) {
            size_t at = text.find("{ id " + from + " }");
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size() + 7, "{ id " + to + " }");
        }
        std::ofstream(folder / "hero.lws", std::ios::binary) << text;
        session = std::make_unique<emu::ServedSession>(emu::ServeOptions{
            .scenePath = (folder / "hero.lws").string(), .contentDir = "", .modulePath = TESSARUNE_MODULE_PATH});
        std::string error;
        ASSERT_TRUE(session->start(error)) << error;
    }
    void TearDown() override {
        if (session) session->stop();
        std::filesystem::remove_all(folder);
    }
    void act(const std::string &body) {
        emu::WebAction action;
        std::string reason;
        ASSERT_TRUE(emu::decodeAction(body, action, reason)) << body << ": " << reason;
        emu::ActionReply reply = session->perform(action);
        ASSERT_TRUE(reply.ok) << body << ": " << reply.message;
    }
    json rows() const { return json::parse(session->state())["editorItems"]; }
};

TEST_F(EditorRowsFixture, AnIdNoItemHasKeepsItsRowMarkedMissing) {
    // Chest (10000002) of the Body tab and the Mesh tab's only item point at nothing.
    serve({{"268435458", "268435999"}, {"268435469", "268436000"}});
    act(R"({"type":"open-editor"})");
    json body = rows();
    ASSERT_EQ(body.size(), 12u) << "the list has room for 12 of the tab's 13: " << body.dump();
    struct Row {
        int row;
        const char *id, *name;
        bool missing;
    } expected[] = {
        {0, "10000000", "Hero_Root", false},
        {1, "10000001", "Hips", false},
        {2, "1000021F", "", true},
        {3, "10000003", "Head", false},
    };
    for (const Row &want : expected) {
        const json &row = body[static_cast<size_t>(want.row)];
        EXPECT_EQ(row["row"], want.row) << row.dump();
        EXPECT_EQ(row["id"], want.id) << row.dump();
        EXPECT_EQ(row["name"], want.name) << row.dump();
        EXPECT_EQ(row["missing"], want.missing) << row.dump();
    }
    for (size_t row = 0; row < body.size(); ++row) EXPECT_EQ(body[row]["row"], row);

    // Paged down one row with the scroll bar: the rows start at the tab's second item.
    act(R"({"type":"mouse","action":"down","x":436,"y":480,"buttons":1})");
    act(R"({"type":"mouse","action":"up","x":436,"y":480,"buttons":0})");
    json paged = rows();
    ASSERT_EQ(paged.size(), 12u) << paged.dump();
    EXPECT_EQ(paged[0]["name"], "Hips");
    EXPECT_EQ(paged[1], json::parse(R"({"row":1,"id":"1000021F","name":"","missing":true})"));
    EXPECT_EQ(paged[2]["name"], "Head");
    EXPECT_EQ(paged[11]["id"], "1000000C") << "the tab's last item";

    // A tab whose one row is missing: the list draws nothing at all there.
    act(R"({"type":"mouse","action":"down","x":30,"y":127,"buttons":1})");
    act(R"({"type":"mouse","action":"up","x":30,"y":127,"buttons":0})");
    EXPECT_EQ(rows(), json::parse(R"([{"row":0,"id":"10000220","name":"","missing":true}])"));

    act(R"({"type":"close-panel"})");
    EXPECT_EQ(rows(), json::array()) << "no editor open, no rows";
}

} // namespace
