// Finding a picker's broken references: which items count as missing,
// duplicate or ambiguous, and how buttons at one place are grouped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker/picker_check.h"

namespace {

emu::Scene sceneOf(const std::vector<std::pair<uint32_t, std::string>> &items) {
    emu::Scene scene;
    for (const auto &[id, name] : items) {
        emu::Item item;
        item.id = id;
        item.name = name;
        scene.add(item);
    }
    return scene;
}

// One tab whose buttons stand at these places, item by item.
emu::PickerFile exportOf(const std::vector<std::pair<int, int>> &places) {
    emu::PickerFile file;
    emu::PickerTab &tab = file.tabs.emplace_back();
    for (const auto &[x, y] : places) {
        emu::PickerItem &button = tab.items.emplace_back();
        button.x = x;
        button.y = y;
    }
    return file;
}

std::vector<uint32_t> idsOf(const std::vector<emu::CheckedItem> &items) {
    std::vector<uint32_t> ids;
    for (const emu::CheckedItem &item : items) ids.push_back(item.id);
    return ids;
}

TEST(PickerCheck, ButtonsAtOnePlaceFormOneGroupOfDistinctItems) {
    emu::Scene scene = sceneOf({{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}});
    emu::SceneNames names(scene);
    struct Case {
        const char *what;
        std::vector<uint32_t> items;
        std::vector<std::pair<int, int>> places;
        std::vector<std::vector<uint32_t>> overlaps;
        std::vector<uint32_t> duplicate;
    };
    const Case cases[] = {
        {"apart", {1, 2}, {{0, 0}, {1, 0}}, {}, {}},
        {"three at one place", {1, 2, 3}, {{5, 5}, {5, 5}, {5, 5}}, {{1, 2, 3}}, {}},
        {"one item twice is a duplicate, not an overlap", {1, 1}, {{5, 5}, {5, 5}}, {}, {1}},
        {"a duplicate inside a group counts once", {1, 2, 1, 2}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{1, 2}}, {1, 2}},
        {"two places, two groups", {1, 2, 3, 4}, {{0, 0}, {9, 9}, {0, 0}, {9, 9}}, {{1, 3}, {2, 4}}, {}},
        {"a missing item's button is left out", {1, 7, 2}, {{5, 5}, {5, 5}, {6, 6}}, {}, {}},
        {"x and y both must match", {1, 2}, {{5, 6}, {6, 5}}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        emu::StoredPicker stored{"Hero", {{"Body", c.items}}};
        emu::PickerFile exported = exportOf(c.places);
        emu::PickerCheck check = emu::checkPicker(names, stored, &exported);
        ASSERT_EQ(check.tabs.size(), 1u);
        std::vector<std::vector<uint32_t>> overlaps;
        for (const emu::ButtonOverlap &overlap : check.tabs[0].overlaps) overlaps.push_back(idsOf(overlap.items));
        EXPECT_EQ(overlaps, c.overlaps);
        EXPECT_EQ(idsOf(check.tabs[0].duplicate), c.duplicate);
        EXPECT_EQ(check.warnings(), c.overlaps.size() + c.duplicate.size());
    }
}

TEST(PickerCheck, MissingAndAmbiguousItemsAreErrorsReportedOncePerTab) {
    emu::Scene scene = sceneOf({{1, "Arm"}, {2, "Arm"}, {3, "Arm"}, {4, "Leg"}});
    emu::SceneNames names(scene);
    emu::StoredPicker stored{"Hero", {{"Body", {9, 1, 9, 9, 4, 3}}, {"Empty", {}}}};
    emu::PickerCheck check = emu::checkPicker(names, stored, nullptr);
    ASSERT_EQ(check.tabs.size(), 2u);
    const emu::TabCheck &body = check.tabs[0];
    EXPECT_EQ(body.items, 6u);
    EXPECT_EQ(body.missing, std::vector<uint32_t>{9});
    EXPECT_EQ(idsOf(body.duplicate), std::vector<uint32_t>{9}); // listed three times, reported once
    ASSERT_EQ(body.ambiguous.size(), 2u);
    EXPECT_EQ(body.ambiguous[0].id, 1u);
    EXPECT_EQ(body.ambiguous[1].id, 3u);
    EXPECT_EQ(body.ambiguous[1].sharedBy, 3);
    EXPECT_TRUE(body.overlaps.empty()); // no export given, no places known
    EXPECT_EQ(check.errors(), 3u);
    EXPECT_EQ(check.tabs[1].items, 0u);
}

} // namespace
