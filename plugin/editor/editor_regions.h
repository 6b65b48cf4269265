// The editor's four regions, the table they are built from and the widgets
// they hold.
#pragma once

#include "widgets/check_list.h"
#include "widgets/region_set.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

// Tab list, its scroll bar, item list, its scroll bar, then the terminating
// row.
enum EditorRegion {
    REGION_TAB_LIST = 0,
    REGION_TAB_SCROLL = 1,
    REGION_ITEM_LIST = 2,
    REGION_ITEM_SCROLL = 3,
    REGION_COUNT = 4
};
extern const RegionSpec editorRegionTable[REGION_COUNT + 1];

// The widgets of a set built from editorRegionTable, wired as the editor
// wires them: each list sized from its region and the text height (the item
// list one column wide), each bar sized from its region and following its
// list, and each region's userData aimed at its widget. The lists' rows and
// callbacks are the caller's to set before startRegionSet. Destroying the
// set releases what the item list allocated, not the widgets' storage.
void wireEditorRegions(RegionSet *set, int textHeight, RowList *tabList, ScrollBar *tabScroll, CheckList *itemList,
                       ScrollBar *itemScroll);
