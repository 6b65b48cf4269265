// The editor's region table: places on the panel and the widget handlers.
#include "editor/editor_regions.h"

#include "widgets/check_list.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

const RegionSpec editorRegionTable[REGION_COUNT + 1] = {
    {REGION_TAB_LIST, 6, 64, 120, 144, 1, rowListMessage, rowListMouse, rowListDraw, nullptr, nullptr},
    {REGION_TAB_SCROLL, 129, 64, 18, 144, 1, scrollBarMessage, scrollBarMouse, scrollBarDraw, nullptr, nullptr},
    {REGION_ITEM_LIST, 4, 248, 420, 240, 1, checkListMessage, checkListMouse, checkListDraw, destroyCheckList, nullptr},
    {REGION_ITEM_SCROLL, 427, 248, 18, 240, 1, scrollBarMessage, scrollBarMouse, scrollBarDraw, nullptr, nullptr},
    {},
};
