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

struct Rect {
    int x, y, w, h;
};

// One tab whose buttons cover these rectangles, item by item.
emu::PickerFile exportOf(const std::vector<Rect> &rects) {
    emu::PickerFile file;
    emu::PickerTab &tab = file.tabs.emplace_back();
    for (const Rect &rect : rects) {
        emu::PickerItem &button = tab.items.emplace_back();
        button.x = rect.x;
        button.y = rect.y;
        button.w = rect.w;
        button.h = rect.h;
    }
    return file;
}

// The same with buttons of one pixel at these places.
emu::PickerFile exportOf(const std::vector<std::pair<int, int>> &places) {
    std::vector<Rect> rects;
    for (const auto &[x, y] : places) rects.push_back({x, y, 1, 1});
    return exportOf(rects);
}

template <class Found> std::vector<uint32_t> idsOf(const std::vector<Found> &items) {
    std::vector<uint32_t> ids;
    for (const Found &item : items) ids.push_back(item.id);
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
    EXPECT_EQ(idsOf(body.missing), std::vector<uint32_t>{9});
    EXPECT_EQ(body.missing[0].exportedAs, "");                  // no earlier export to tell
    EXPECT_EQ(idsOf(body.duplicate), std::vector<uint32_t>{9}); // listed three times, reported once
    ASSERT_EQ(body.ambiguous.size(), 2u);
    EXPECT_EQ(body.ambiguous[0].id, 1u);
    EXPECT_EQ(body.ambiguous[1].id, 3u);
    EXPECT_EQ(body.ambiguous[1].sharedBy, 3);
    EXPECT_TRUE(body.overlaps.empty()); // no export given, no places known
    EXPECT_EQ(check.errors(), 3u);
    EXPECT_EQ(check.tabs[1].items, 0u);
}

// Overlap is a shared area of [x, x + w) × [y, y + h); buttons joined by
// overlaps, one after another, are one finding with the box they cover.
TEST(PickerCheck, ButtonsThatShareAnyAreaOverlap) {
    emu::Scene scene = sceneOf({{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}});
    emu::SceneNames names(scene);
    struct Finding {
        std::vector<uint32_t> items;
        Rect box;
        bool onePlace;
    };
    struct Case {
        const char *what;
        std::vector<Rect> buttons; // of items 1, 2, … in turn
        std::vector<Finding> overlaps;
    };
    const Case cases[] = {
        {"disjoint", {{0, 0, 10, 10}, {50, 50, 10, 10}}, {}},
        {"touching left and right edges", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {}},
        {"touching top and bottom edges", {{0, 0, 10, 10}, {0, 10, 10, 10}}, {}},
        {"touching corners", {{0, 0, 10, 10}, {10, 10, 10, 10}}, {}},
        {"apart in y though their x ranges meet", {{0, 0, 10, 10}, {5, 20, 10, 10}}, {}},
        {"half covered", {{0, 0, 20, 10}, {10, 0, 20, 10}}, {{{1, 2}, {0, 0, 30, 10}, false}}},
        {"one pixel shared", {{0, 0, 10, 10}, {9, 9, 10, 10}}, {{{1, 2}, {0, 0, 19, 19}, false}}},
        {"same place", {{8, 8, 14, 14}, {8, 8, 14, 14}}, {{{1, 2}, {8, 8, 14, 14}, true}}},
        {"same place, other widths", {{8, 8, 14, 14}, {8, 8, 40, 14}}, {{{1, 2}, {8, 8, 40, 14}, true}}},
        {"contained", {{0, 0, 100, 100}, {40, 40, 10, 10}}, {{{1, 2}, {0, 0, 100, 100}, false}}},
        {"a later button left of an earlier one", {{30, 0, 20, 10}, {0, 5, 40, 10}}, {{{1, 2}, {0, 0, 50, 15}, false}}},
        {"a chain is one finding though its ends do not meet",
         {{0, 0, 20, 10}, {15, 0, 20, 10}, {30, 0, 20, 10}},
         {{{1, 2, 3}, {0, 0, 50, 10}, false}}},
        {"a wide button ends past a narrow one",
         {{0, 0, 100, 10}, {10, 20, 5, 10}, {50, 5, 10, 10}},
         {{{1, 3}, {0, 0, 100, 15}, false}}},
        {"two clusters",
         {{0, 0, 20, 10}, {100, 0, 20, 10}, {10, 5, 20, 10}, {110, 5, 20, 10}},
         {{{1, 3}, {0, 0, 30, 15}, false}, {{2, 4}, {100, 0, 30, 15}, false}}},
        {"a button of no area covers nothing", {{0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, 10, 10}}, {}},
        {"at the far right of the int range",
         {{2147483600, 0, 100, 10}, {2147483640, 0, 100, 10}},
         {{{1, 2}, {2147483600, 0, 140, 10}, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> items;
        for (size_t i = 0; i < c.buttons.size(); ++i) items.push_back(static_cast<uint32_t>(i + 1));
        emu::StoredPicker stored{"Hero", {{"Body", items}}};
        emu::PickerFile exported = exportOf(c.buttons);
        emu::PickerCheck check = emu::checkPicker(names, stored, &exported);
        const std::vector<emu::ButtonOverlap> &found = check.tabs[0].overlaps;
        ASSERT_EQ(found.size(), c.overlaps.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const Finding &want = c.overlaps[i];
            EXPECT_EQ(idsOf(found[i].items), want.items);
            EXPECT_EQ(found[i].x, want.box.x);
            EXPECT_EQ(found[i].y, want.box.y);
            EXPECT_EQ(found[i].w, want.box.w);
            EXPECT_EQ(found[i].h, want.box.h);
            EXPECT_EQ(found[i].onePlace, want.onePlace);
        }
        EXPECT_EQ(check.warnings(), c.overlaps.size());
        EXPECT_EQ(check.errors(), 0u);
    }
}

// A stack of many buttons at one place, one of them also half covering a
// neighbour, is still one finding naming each item once.
TEST(PickerCheck, AStackOfManyButtonsIsOneFinding) {
    std::vector<std::pair<uint32_t, std::string>> items;
    std::vector<uint32_t> tab;
    std::vector<Rect> rects;
    for (uint32_t id = 1; id <= 1000; ++id) {
        items.push_back({id, "Item " + std::to_string(id)});
        tab.push_back(id);
        rects.push_back(id == 1000 ? Rect{15, 5, 20, 14} : Rect{8, 8, 20, 14});
    }
    emu::Scene scene = sceneOf(items);
    emu::SceneNames names(scene);
    emu::StoredPicker stored{"Hero", {{"Body", tab}}};
    emu::PickerFile exported = exportOf(rects);
    emu::PickerCheck check = emu::checkPicker(names, stored, &exported);
    ASSERT_EQ(check.tabs[0].overlaps.size(), 1u);
    EXPECT_EQ(idsOf(check.tabs[0].overlaps[0].items), tab);
    EXPECT_FALSE(check.tabs[0].overlaps[0].onePlace);
}

emu::PickerTab tabOf(const std::string &name, const std::vector<std::string> &buttons) {
    emu::PickerTab tab;
    tab.name = name;
    for (const std::string &button : buttons) tab.items.emplace_back().name = button;
    return tab;
}

// Against an earlier export: tabs are matched by name, the first unmatched
// of each name, and their buttons by place. A button whose item is missing
// is reported as missing with its earlier name, not also as drift.
TEST(PickerCheck, AnEarlierExportIsComparedTabByTabAndButtonByButton) {
    emu::Scene scene = sceneOf({{1, "Hips"}, {2, "Spine"}, {3, "Head"}});
    emu::SceneNames names(scene);
    emu::StoredPicker stored{"Hero", {{"Body", {1, 2, 9}}, {"Body", {3}}, {"Face", {3}}}};
    emu::PickerFile now;
    now.tabs = {tabOf("Body", {"Hips", "Spine", ""}), tabOf("Body", {"Head"}), tabOf("Face", {"Head"})};
    emu::PickerFile earlier;
    earlier.tabs = {tabOf("Hands", {"Hand"}), tabOf("Body", {"Hips", "Chest", "Neck", "Tail"}),
                    tabOf("Body", {"Head"})};

    emu::PickerCheck check = emu::checkPicker(names, stored, &now, &earlier);
    EXPECT_TRUE(check.compared);
    ASSERT_EQ(check.tabs.size(), 3u);
    const emu::TabCheck &first = check.tabs[0];
    ASSERT_EQ(first.drift.size(), 1u);
    EXPECT_EQ(first.drift[0].button, 2u);
    EXPECT_EQ(first.drift[0].was, "Chest");
    EXPECT_EQ(first.drift[0].now, "Spine");
    ASSERT_EQ(first.missing.size(), 1u);
    EXPECT_EQ(first.missing[0].exportedAs, "Neck");
    ASSERT_EQ(first.gone.size(), 1u);
    EXPECT_EQ(first.gone[0].button, 4u);
    EXPECT_EQ(first.gone[0].name, "Tail");
    EXPECT_TRUE(first.added.empty());
    EXPECT_FALSE(first.newTab);
    EXPECT_TRUE(check.tabs[1].drift.empty()); // the second "Body" meets the second "Body"
    EXPECT_FALSE(check.tabs[1].newTab);
    EXPECT_TRUE(check.tabs[2].newTab);
    EXPECT_TRUE(check.tabs[2].added.empty()); // a new tab's buttons are not each new
    EXPECT_EQ(check.goneTabs, std::vector<std::string>{"Hands"});
    EXPECT_EQ(check.errors(), 2u);   // the drift and the missing item
    EXPECT_EQ(check.warnings(), 3u); // a button gone, a tab added, a tab gone

    emu::PickerCheck alone = emu::checkPicker(names, stored, &now);
    EXPECT_FALSE(alone.compared);
    EXPECT_EQ(alone.errors(), 1u);
    EXPECT_EQ(alone.warnings(), 0u);
}

} // namespace
