// The picker following the host's item numbering: the IDs it answers to
// useItems and the changeID lists it applies, first in the model alone, then
// through the loaded module's item table with the editor open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/item_ids.h"
#include "model/picker.h"
#include "module_fixture.h"
#include "session/instance_picker.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"

namespace {

using Tabs = std::vector<std::vector<uintptr_t>>;

LWItemID item(uintptr_t id) { return reinterpret_cast<LWItemID>(id); }

Character *pickerOf(const Tabs &tabs) {
    Character *character = newCharacter();
    clearTabs(character);
    for (const std::vector<uintptr_t> &rows : tabs) {
        Tab *tab = newTab();
        for (uintptr_t id : rows) {
            auto *row = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
            row->id = item(id);
            append(tab->items, row);
        }
        append(character->tabs, tab);
    }
    return character;
}

// Read by position, which walks the links from the head, and checked against
// a pass of the iterator, so a broken chain shows.
Tabs tabsOf(const Character *character) {
    Tabs tabs;
    for (const Tab *tab : payloads(character->tabs)) {
        std::vector<uintptr_t> rows, walked;
        for (int32_t i = 0; i < tab->items->count; ++i)
            rows.push_back(reinterpret_cast<uintptr_t>(payloadAt(tab->items, i)->id));
        for (const TabItem *row : payloads(tab->items)) walked.push_back(reinterpret_cast<uintptr_t>(row->id));
        EXPECT_EQ(rows, walked);
        tabs.push_back(rows);
    }
    return tabs;
}

// The IDs of a null-ended answer, read no further than `limit`.
std::vector<uintptr_t> idsOf(const LWItemID *ids, size_t limit = 100000) {
    std::vector<uintptr_t> out;
    for (size_t i = 0; ids != nullptr && ids[i] != nullptr && i < limit; ++i)
        out.push_back(reinterpret_cast<uintptr_t>(ids[i]));
    return out;
}

// A changeID list: the pairs, then one null old ID and nothing after it.
std::vector<LWItemID> idList(const std::vector<uintptr_t> &pairs) {
    std::vector<LWItemID> list;
    for (uintptr_t id : pairs) list.push_back(item(id));
    list.push_back(LWITEM_NULL);
    return list;
}

// Objects as Layout numbers them, and a bone of the first object.
constexpr uintptr_t A = 0x10000000, B = 0x10000001, C = 0x10000002, D = 0x10000003, E = 0x10000004;
constexpr uintptr_t Bone = 0x40000000;
constexpr uintptr_t Gone = 0;

TEST(ChangeItemIds, MapsEveryIdAtOnce) {
    struct Case {
        const char *what;
        Tabs before;
        std::vector<uintptr_t> pairs; // old, new, ...
        bool nullList;
        Tabs after;
        ItemIdChange result;
    };
    const Case cases[] = {
        {"a chain moves each ID one step", {{A, B, C}}, {A, B, B, C}, false, {{B, C, C}}, ITEM_IDS_RENUMBERED},
        {"a swap swaps", {{A, B}, {B, Bone}}, {A, B, B, A}, false, {{B, A}, {A, Bone}}, ITEM_IDS_RENUMBERED},
        {"a deletion removes the item's rows from every tab",
         {{A, B, A, C}, {B, A}, {A}, {}},
         {A, Gone},
         false,
         {{B, C}, {B}, {}, {}},
         ITEM_ROWS_REMOVED},
        {"IDs the picker lacks, and one mapped to itself",
         {{A, B}},
         {D, E, E, Gone, A, A},
         false,
         {{A, B}},
         ITEM_IDS_UNCHANGED},
        {"an empty list", {{A, B}}, {}, false, {{A, B}}, ITEM_IDS_UNCHANGED},
        {"a null list", {{A, B}}, {}, true, {{A, B}}, ITEM_IDS_UNCHANGED},
        {"a deletion with the renumbering after it",
         {{A, B, C, D, Bone}, {D, B, D}},
         {B, Gone, C, B, D, C},
         false,
         {{A, B, C, Bone}, {C, C}},
         ITEM_ROWS_REMOVED},
        {"a repeated old ID: a move listed first counts",
         {{A, B}},
         {A, C, A, Gone},
         false,
         {{C, B}},
         ITEM_IDS_RENUMBERED},
        {"a repeated old ID: a deletion listed first counts",
         {{A, B, A}},
         {A, Gone, A, C},
         false,
         {{B}},
         ITEM_ROWS_REMOVED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Character *character = pickerOf(c.before);
        std::vector<LWItemID> list = idList(c.pairs);
        EXPECT_EQ(changeItemIds(character, c.nullList ? nullptr : list.data()), c.result);
        EXPECT_EQ(tabsOf(character), c.after);
        freeCharacter(character);
    }
}

TEST(UsedItemIds, EachIdOnceInFirstSeenOrderEndedByNull) {
    struct Case {
        const char *what;
        Tabs tabs;
        std::vector<uintptr_t> used;
    };
    const Case cases[] = {
        {"no tab", {}, {}},
        {"tabs without rows", {{}, {}}, {}},
        {"repeats within and across tabs", {{C, A, C}, {}, {Bone, A}, {B, C, Bone}}, {C, A, Bone, B}},
        {"a row without an ID is left out", {{A, Gone, B}}, {A, B}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Character *character = pickerOf(c.tabs);
        const LWItemID *ids = usedItemIds(character);
        ASSERT_NE(ids, nullptr);
        EXPECT_EQ(idsOf(ids), c.used);
        EXPECT_EQ(ids[c.used.size()], nullptr);
        EXPECT_EQ(ids, character->usedIds) << "the Character owns the answer";
        freeCharacter(character);
    }
}

TEST(UsedItemIds, AnAnswerStaysUntilTheNextCall) {
    Character *character = pickerOf({{A, B}, {B, C}});
    const LWItemID *first = usedItemIds(character);
    std::vector<LWItemID> list = idList({A, Gone});
    ASSERT_EQ(changeItemIds(character, list.data()), ITEM_ROWS_REMOVED);
    EXPECT_EQ(idsOf(first), (std::vector<uintptr_t>{A, B, C})) << "a change of the picker leaves the answer alone";
    const LWItemID *second = usedItemIds(character);
    EXPECT_EQ(idsOf(second), (std::vector<uintptr_t>{B, C}));
    EXPECT_EQ(character->usedIds, second);
    freeCharacter(character);
}

// Thousands of rows with many repeats, as a large scene's deletion leaves
// them, against a row-by-row reading of the rules.
TEST(ItemIds, LargePickersAgreeWithARowByRowReading) {
    constexpr int kRows = 2000, kDistinct = 1500;
    Tabs tabs(3);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < kRows; ++i) tabs[t].push_back(A + static_cast<uintptr_t>((i * 7919 + t * 31) % kDistinct));
    Character *character = pickerOf(tabs);

    std::vector<uintptr_t> firstSeen;
    std::set<uintptr_t> seen;
    for (const auto &rows : tabs)
        for (uintptr_t id : rows)
            if (seen.insert(id).second) firstSeen.push_back(id);
    EXPECT_EQ(idsOf(usedItemIds(character)), firstSeen);

    // Every fifth item deleted and the rest moved down one, then the same
    // old IDs listed again with other answers, which must not count.
    std::vector<uintptr_t> pairs;
    for (uintptr_t k = 0; k < kDistinct; ++k) pairs.insert(pairs.end(), {A + k, k % 5 == 0 ? Gone : A + k - 1});
    for (uintptr_t k = 0; k < kDistinct; k += 3) pairs.insert(pairs.end(), {A + k, E});
    std::map<uintptr_t, uintptr_t> counting;
    for (size_t i = 0; i < pairs.size(); i += 2) counting.emplace(pairs[i], pairs[i + 1]);
    Tabs expected;
    for (const auto &rows : tabs) {
        expected.emplace_back();
        for (uintptr_t id : rows)
            if (counting.at(id) != Gone) expected.back().push_back(counting.at(id));
    }
    std::vector<LWItemID> list = idList(pairs);
    EXPECT_EQ(changeItemIds(character, list.data()), ITEM_ROWS_REMOVED);
    EXPECT_EQ(tabsOf(character), expected);
    freeCharacter(character);
}

// Three nulls and a picker whose first tab holds Hand twice.
constexpr char kScene[] = "LWSC\n5\n\n"
                          "AddNullObject 10000000 Hips\n"
                          "AddNullObject 10000001 Hand\n"
                          "AddNullObject 10000002 Foot\n\n"
                          "Plugin MasterHandler 1 Tessarune\n"
                          "{ name \"Hero\" }\n"
                          "{ tab\n  { name \"Body\" }\n  { itemid\n"
                          "    { id 268435456 }\n    { id 268435457 }\n    { id 268435458 }\n    { id 268435457 }\n"
                          "  }\n}\n"
                          "{ tab\n  { name \"Hands\" }\n  { itemid\n    { id 268435457 }\n  }\n}\n"
                          "EndPlugin\n";
constexpr uint32_t kHips = 0x10000000, kHand = 0x10000001, kFoot = 0x10000002;

using StoredRows = std::vector<std::vector<uint32_t>>;

struct ItemIdsThroughModule : ModuleFixture {
    emu::MasterInstance *master = nullptr;

    void SetUp() override {
        ModuleFixture::SetUp();
        if (!HasFatalFailure()) loadScene();
    }
    void loadScene() {
        std::string error;
        ASSERT_TRUE(session.loadScene(kScene, "ids.lws", error)) << error;
        ASSERT_EQ(session.instances.size(), 1u);
        master = session.instances.front().get();
    }
    std::vector<uintptr_t> used() { return idsOf(master->itemFuncs.useItems(master->instance)); }
    void change(const std::vector<uintptr_t> &pairs) {
        std::vector<LWItemID> list = idList(pairs);
        master->itemFuncs.changeID(master->instance, list.data());
    }
    StoredRows rows() {
        emu::StoredPicker picker = emu::storedPicker(*master);
        StoredRows out;
        for (const emu::StoredTab &tab : picker.tabs) out.push_back(tab.items);
        return out;
    }

    emu::Panel &panel() { return *session.shownPanel(); }
    void openEditor() {
        session.openOptions(master);
        ASSERT_NE(session.shownPanel(), nullptr);
    }
    // Rows 0 and 2 of the item list checked (the second with Alt held), so
    // row 2 is also the selected one.
    void checkRowsZeroAndTwo() {
        for (int row : {0, 2}) {
            if (row != 0) emu::keyEvent(panel(), true, LWK_ALT);
            emu::mouseButton(panel(), true, 100, 248 + 18 * (row + 1) + 9);
            emu::mouseButton(panel(), false, 100, 248 + 18 * (row + 1) + 9);
            if (row != 0) emu::keyEvent(panel(), false, LWK_ALT);
        }
    }
    void pressDeleteItems() {
        int occurrence = 0;
        for (const auto &control : panel().state.controls)
            if (control->label == "Delete" && occurrence++ == 1) emu::pressControl(*control);
        ASSERT_EQ(occurrence, 2);
    }
    // The item list and its scroll bar as the panel shows them.
    std::vector<uint8_t> itemListPixels() {
        const emu::Raster &frame = panel().framebuffer;
        std::vector<uint8_t> out;
        for (int y = 248; y < 248 + 240; ++y) {
            const uint8_t *row = frame.rgba() + (static_cast<size_t>(y) * frame.width() + 4) * 4;
            out.insert(out.end(), row, row + (445 - 4) * 4);
        }
        return out;
    }
};

TEST_F(ItemIdsThroughModule, InstalledSlotsAnswerAndFollowTheList) {
    ASSERT_NE(master->itemFuncs.useItems, nullptr);
    ASSERT_NE(master->itemFuncs.changeID, nullptr);
    EXPECT_EQ(used(), (std::vector<uintptr_t>{kHips, kHand, kFoot}));
    // Hips deleted, the two after it renumbered.
    change({kHips, Gone, kHand, kHips, kFoot, kHand});
    EXPECT_EQ(rows(), (StoredRows{{kHips, kHand, kHips}, {kHips}}));
    EXPECT_EQ(used(), (std::vector<uintptr_t>{kHips, kHand}));
    master->itemFuncs.changeID(master->instance, nullptr);
    EXPECT_EQ(rows(), (StoredRows{{kHips, kHand, kHips}, {kHips}}));
}

// With rows 0 and 2 of "Body" checked, the IDs change under the open editor.
// Its item list is redrawn at once as a freshly opened editor draws the
// changed picker; checks survive a renumbering (the rows stand for the same
// items) but not a removal of rows, after which "Delete" removes nothing.
TEST_F(ItemIdsThroughModule, TheOpenEditorFollows) {
    struct Case {
        const char *what;
        std::vector<uintptr_t> pairs;
        StoredRows after;
        bool checksKept;
        std::vector<uint32_t> bodyAfterDelete;
    };
    const Case cases[] = {
        {"Hand deleted, Foot renumbered", {kHand, Gone, kFoot, kHand}, {{kHips, kHand}, {}}, false, {kHips, kHand}},
        {"Hand and Foot swap numbers",
         {kHand, kFoot, kFoot, kHand},
         {{kHips, kFoot, kHand, kFoot}, {kFoot}},
         true,
         {kFoot, kFoot}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        loadScene();
        openEditor();
        checkRowsZeroAndTwo();
        std::vector<uint8_t> before = itemListPixels();
        change(c.pairs);
        std::vector<uint8_t> after = itemListPixels();
        EXPECT_TRUE(after != before) << "the item list is redrawn";
        EXPECT_EQ(rows(), c.after);
        std::string reason;
        ASSERT_TRUE(session.closePanel(reason)) << reason;
        openEditor();
        if (c.checksKept) checkRowsZeroAndTwo();
        EXPECT_TRUE(itemListPixels() == after) << "drawn as a fresh editor draws the changed picker";

        loadScene();
        openEditor();
        checkRowsZeroAndTwo();
        change(c.pairs);
        pressDeleteItems();
        EXPECT_EQ(rows().front(), c.bodyAfterDelete);
    }
}

} // namespace
