// The published state of `tessarune serve`: versions per part and per item,
// the whole state, and the changes after a version, as a page that holds
// that version receives them.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "web/published_state.h"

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

} // namespace
