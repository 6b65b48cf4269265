// The editor's four regions and the table they are built from.
#pragma once

#include "widgets/region_set.h"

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
