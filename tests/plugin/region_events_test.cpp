// A long pseudo-random stream of presses, moves, releases and modifier keys
// over the editor's four regions with real widgets: what must hold after
// every event, and after every release.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "editor/editor_regions.h"
#include "ui/panel_surface.h"
#include "widget_test_support.h"
#include "widgets/check_list.h"
#include "widgets/region_set.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

namespace {

// Stands in for the editor's data. The widgets reach it only through the callbacks below, so
// changing it changes what the lists count.
struct Model {
    std::vector<int> tabs; // tab ids in display order
    int items = 0;
};

int tabCount(void *userData) { return static_cast<int>(static_cast<Model *>(userData)->tabs.size()); }
int itemCount(void *userData) { return static_cast<Model *>(userData)->items; }
int tabMoved(void *userData, int from, int to) {
    auto &tabs = static_cast<Model *>(userData)->tabs;
    // Positions outside the list are ignored. A swap can't lose or double an ID, which the sorted
    // check at the end of each stream relies on.
    if (from >= 0 && from < static_cast<int>(tabs.size()) && to >= 0 && to < static_cast<int>(tabs.size()))
        std::swap(tabs[from], tabs[to]);
    return 0;
}
// Row -1 is the header; a click on it answers 1 only while there are rows, and a click on a row
// answers 0.
int headerClicked(void *userData, int row, int, int, int, int, int, SlotList *) {
    return row == -1 && static_cast<Model *>(userData)->items > 0 ? 1 : 0;
}

void expectBarSound(const ScrollBar &bar) {
    EXPECT_GE(bar.thumbPos, 0);
    EXPECT_LE(bar.thumbPos + bar.thumbSize, bar.trackLength);
    EXPECT_GE(bar.thumbSize, 0);
}

TEST_F(WidgetTest, RandomEventStreamsKeepEveryWidgetSound) {
    // Fixed seeds make a failing stream repeatable, and the trace names the seed.
    for (unsigned seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Plain remainder is used because mt19937's numbers are fixed by the standard while those
        // of the library's distributions are not. n must be above zero.
        auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Model model;
        for (int i = 0; i < 12; ++i) model.tabs.push_back(i);
        model.items = 60;
        emu::Panel panel;
        RegionSet *set = buildRegionSet(editorRegionTable, emu::panelID(&panel), nullptr);
        RowList tabList;
        ScrollBar tabScroll;
        CheckList itemList;
        ScrollBar itemScroll;
        wireEditorRegions(set, displayTextHeight(), &tabList, &tabScroll, &itemList, &itemScroll);
        tabList.getCount = tabCount;
        tabList.onMove = tabMoved;
        tabList.userData = &model;
        itemList.getCount = itemCount;
        itemList.onCellClick = headerClicked;
        itemList.userData = &model;
        startRegionSet(set);
        // The check count is compared with the model after every step, so it has to be 60 before
        // the first one, which may not touch the rows at all.
        sendRegionMessage(set, REGION_ITEM_LIST, RM_RESET_CHECKS, nullptr);

        bool held = false;
        for (int step = 0; step < 2000; ++step) {
            // About one step in ten changes the modifiers and one in ten the row count. Kinds 2
            // and 3 release while the button is held; otherwise they join 4 to 9 as a press or
            // move.
            int kind = below(10);
            if (kind == 0) {
                set->live = ModifierKeys{below(2), below(2), below(2)};
            } else if (kind == 1) {
                // A third of the changes empty the list, so that the empty case comes up often,
                // also in the middle of a drag.
                model.items = below(3) == 0 ? 0 : below(200);
                // As the editor does whenever the rows change.
                sendRegionMessage(set, REGION_ITEM_LIST, RM_RESET_CHECKS, nullptr);
                sendRegionMessage(set, REGION_ITEM_SCROLL, RM_REFRESH, nullptr);
            } else if (kind <= 3 && held) {
                dispatchMouse(set, 0, below(454), below(540));
                held = false;
                EXPECT_EQ(set->active, -1);
                EXPECT_EQ(set->pressCount, 0);
                EXPECT_EQ(tabList.dragRow, -1);
                EXPECT_EQ(tabScroll.dragMode, SCROLL_IDLE);
                EXPECT_EQ(itemScroll.dragMode, SCROLL_IDLE);
            } else {
                // The first such call after a release is a press and the following ones are moves.
                // The ranges run from -70 to 529 and -80 to 619, so a drag also leaves the 454 by
                // 540 area on every side.
                dispatchMouse(set, MOUSE_HELD, below(600) - 70, below(700) - 80);
                held = true;
                EXPECT_GE(set->pressCount, 0);
                EXPECT_GE(set->active, -1);
                EXPECT_LT(set->active, set->count);
                // A handled event ends with the redraw of whatever it made dirty.
                if (set->active >= 0) {
                    for (int i = 0; i < set->count; ++i) EXPECT_EQ(set->regions[i].dirty, 0);
                }
            }
            EXPECT_GE(tabList.selection, -1);
            EXPECT_LT(tabList.selection, static_cast<int>(model.tabs.size()));
            EXPECT_GE(tabList.top, 0);
            EXPECT_GE(itemList.top, 0);
            // With 60 rows and 10 visible, top may reach 50; with fewer rows than fit, it must be
            // 0.
            EXPECT_LE(itemList.top, std::max(0, itemList.count - itemList.visibleRows));
            expectBarSound(tabScroll);
            expectBarSound(itemScroll);
            EXPECT_EQ(itemList.checks->count, model.items) << "one check per row, whatever the events";
            if (HasFailure()) break;
        }
        std::vector<int> sorted = model.tabs;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 12; ++i) EXPECT_EQ(sorted[i], i) << "drags only reorder";
        // The set was wired to the addresses of the widgets and the panel, so it is destroyed
        // while those locals still exist.
        destroyRegionSet(set);
    }
}

} // namespace
