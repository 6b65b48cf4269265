// The editor's region table (places on the panel and the widget handlers)
// and the wiring of its widgets into the regions.
#include "editor/editor_regions.h"

namespace {

constexpr int kItemColumnSpec = -100; // the whole width

// The set's regions must be built before this runs, because the track takes its size from them.
// Whatever the bar held before is cleared.
void wireScrollBar(ScrollBar *bar, RegionSet *set, int barRegion, int listRegion) {
    const Region &region = set->regions[barRegion];
    *bar = ScrollBar{};
    bar->width = region.width;
    bar->trackLength = region.height;
    // The thumb starts as long as the track, 144 of 144 for the tab bar.
    bar->thumbSize = region.height;
    // This is an address inside the set, so the set's regions must stay in place while the bar is
    // in use.
    bar->list = &set->regions[listRegion];
    set->regions[barRegion].userData = bar;
}

} // namespace

// Rows must keep the order of EditorRegion, whose values index the built regions during wiring.
// Each bar sits 3 to the right of its list: 6 + 120 + 3 = 129 and 4 + 420 + 3 = 427.
const RegionSpec editorRegionTable[REGION_COUNT + 1] = {
    {REGION_TAB_LIST, 6, 64, 120, 144, 1, rowListMessage, rowListMouse, rowListDraw, nullptr, nullptr},
    {REGION_TAB_SCROLL, 129, 64, 18, 144, 1, scrollBarMessage, scrollBarMouse, scrollBarDraw, nullptr, nullptr},
    {REGION_ITEM_LIST, 4, 248, 420, 240, 1, checkListMessage, checkListMouse, checkListDraw, destroyCheckList, nullptr},
    {REGION_ITEM_SCROLL, 427, 248, 18, 240, 1, scrollBarMessage, scrollBarMouse, scrollBarDraw, nullptr, nullptr},
    {},
};

void wireEditorRegions(RegionSet *set, int textHeight, RowList *tabList, ScrollBar *tabScroll, CheckList *itemList,
                       ScrollBar *itemScroll) {
    initRowList(tabList, 0, textHeight, set->regions[REGION_TAB_LIST].height);
    set->regions[REGION_TAB_LIST].userData = tabList;
    wireScrollBar(tabScroll, set, REGION_TAB_SCROLL, REGION_TAB_LIST);
    const Region &items = set->regions[REGION_ITEM_LIST];
    const int specs[] = {kItemColumnSpec};
    createCheckList(1, specs, items.width, items.height, itemList);
    set->regions[REGION_ITEM_LIST].userData = itemList;
    wireScrollBar(itemScroll, set, REGION_ITEM_SCROLL, REGION_ITEM_LIST);
}
