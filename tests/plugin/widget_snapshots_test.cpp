// The four widgets in the editor's regions on a panel, as a person would see
// them: started, presented, then pressed and scrolled; each compared with its
// snapshot in tests/plugin/widget_snapshots/.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/editor_regions.h"
#include "ui/panel_surface.h"
#include "widget_test_support.h"
#include "widgets/check_list.h"
#include "widgets/pixel_icons.h"
#include "widgets/region_set.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

namespace {

struct Names {
    int count;
    const char *stem;
    char text[64];
};

int nameCount(void *userData) { return static_cast<Names *>(userData)->count; }
const char *nameText(void *userData, int row) {
    auto *names = static_cast<Names *>(userData);
    std::snprintf(names->text, sizeof names->text, "%s %d", names->stem, row + 1);
    return names->text;
}
const char *cellName(void *userData, int row, int) { return nameText(userData, row); }
// The header stand-ins draw in an ink of their own, as the editor's do.
constexpr int kHeaderInk = 4139;
int tabHeader(void *, int x, int y, int, int, LWRasterID raster) {
    rasterText(raster, "Tab List", kHeaderInk, x + 4, y + 2);
    return 0;
}
int itemHeader(void *, int x, int y, int, int, int, LWRasterID raster) {
    drawPixelIcon(raster, x + 1, y + 1, ICON_CHECK, kHeaderInk);
    rasterText(raster, "Item Name", kHeaderInk, x + 20, y + 2);
    return 0;
}
TEST_F(WidgetTest, TheEditorsRegionsOnAPanel) {
    emu::Panel panel;
    RegionSet *set = buildRegionSet(editorRegionTable, emu::panelID(&panel), nullptr);
    Names tabs{5, "Tab", {}}, items{40, "Item", {}};
    RowList tabList;
    ScrollBar tabScroll;
    CheckList itemList;
    ScrollBar itemScroll;
    wireEditorRegions(set, displayTextHeight(), &tabList, &tabScroll, &itemList, &itemScroll);
    tabList.getCount = nameCount;
    tabList.getText = nameText;
    tabList.drawHeader = tabHeader;
    tabList.userData = &tabs;
    itemList.getCount = nameCount;
    itemList.getCellText = cellName;
    itemList.drawHeader = itemHeader;
    itemList.userData = &items;
    startRegionSet(set);
    presentRegions(set);

    // Every region landed at its place: list borders at their corners, the
    // bars' thumbs (full for 5 tabs, 240 / 40 x 12 = 72 for 40 items).
    EXPECT_EQ(panel.framebuffer.pixel(6, 64), colour(kListBorderColour));
    EXPECT_EQ(panel.framebuffer.pixel(125, 207), colour(kListBorderColour));
    EXPECT_EQ(panel.framebuffer.pixel(4, 248), colour(kListBorderColour));
    EXPECT_EQ(panel.framebuffer.pixel(423, 487), colour(kListBorderColour));
    EXPECT_EQ(tabScroll.thumbSize, 144);
    EXPECT_EQ(itemScroll.thumbSize, 72);
    EXPECT_EQ(panel.framebuffer.pixel(427 + 8, 248 + 40), colour(kScrollBarThumbFaceColour));
    EXPECT_EQ(panel.framebuffer.pixel(427 + 8, 248 + 100), colour(kScrollBarTrackColour));
    snapshot(panel.framebuffer, "regions_panel");

    // A tab selected, items 3 to 6 checked with a Ctrl-press, the item list
    // paged down once.
    dispatchMouse(set, MOUSE_HELD, 20, 64 + 18 * 2 + 4);
    dispatchMouse(set, 0, 20, 64 + 18 * 2 + 4);
    dispatchMouse(set, MOUSE_HELD, 100, 248 + 18 * 3 + 4);
    dispatchMouse(set, 0, 100, 248 + 18 * 3 + 4);
    set->live.ctrl = 1;
    dispatchMouse(set, MOUSE_HELD, 100, 248 + 18 * 6 + 4);
    dispatchMouse(set, 0, 100, 248 + 18 * 6 + 4);
    set->live.ctrl = 0;
    dispatchMouse(set, MOUSE_HELD, 435, 248 + 200);
    dispatchMouse(set, 0, 435, 248 + 200);
    EXPECT_EQ(tabList.selection, 1);
    EXPECT_EQ(itemList.selection, 5);
    EXPECT_EQ(itemScroll.thumbPos, 72);
    EXPECT_EQ(itemList.top, 12);
    EXPECT_EQ(panel.framebuffer.pixel(6 + 100, 64 + 18 * 2 + 1), colour(kRowListSelectionColour))
        << "the selected tab's band";
    snapshot(panel.framebuffer, "regions_panel_used");
    destroyRegionSet(set);
}

} // namespace
