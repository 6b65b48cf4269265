// The widget kit on the emulator's rasters: full redraws of each widget and
// the mouse steps of a press, a Ctrl-press, a drag step and a scroll step on
// lists of 100 and of 10,000 rows, each step as the region set runs it (the
// handler, then the redraw of what it made dirty). BM_FillBaseline fills the
// same raster areas with drawBox for scale.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "editor/editor_regions.h"
#include "host/host_services.h"
#include "host/panel_calls.h"
#include "host/raster_calls.h"
#include "session/session.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"
#include "ui/raster_services.h"
#include "widgets/check_list.h"
#include "widgets/region_set.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

namespace {

struct Source {
    int rows;
    char text[32];
};

int rowCount(void *userData) { return static_cast<Source *>(userData)->rows; }
const char *rowText(void *userData, int row) {
    auto *source = static_cast<Source *>(userData);
    std::snprintf(source->text, sizeof source->text, "Item %d", row);
    return source->text;
}
const char *cellText(void *userData, int row, int) { return rowText(userData, row); }
int rowMoved(void *, int, int) { return 0; }

// The editor's four regions with real widgets over `rows` rows.
struct Editor {
    emu::Session session; // current from the start: the panel and rasters live on its screen
    emu::Panel panel;
    Source source{};
    RowList tabList{};
    ScrollBar tabScroll{};
    CheckList itemList{};
    ScrollBar itemScroll{};
    RegionSet *set = nullptr;

    explicit Editor(int rows) {
        hostServices.rasterFuncs = &emu::rasterFuncs();
        hostServices.panelFuncs = &emu::panelFuncs();
        source.rows = rows;
        set = buildRegionSet(editorRegionTable, emu::panelID(&panel), nullptr);
        wireEditorRegions(set, displayTextHeight(), &tabList, &tabScroll, &itemList, &itemScroll);
        tabList.getCount = rowCount;
        tabList.getText = rowText;
        tabList.onMove = rowMoved;
        tabList.userData = &source;
        itemList.getCount = rowCount;
        itemList.getCellText = cellText;
        itemList.userData = &source;
        startRegionSet(set);
        // As the editor does on binding: one clear check per row.
        sendRegionMessage(set, REGION_ITEM_LIST, RM_RESET_CHECKS, nullptr);
        redrawRegions(set, 1);
    }
    ~Editor() { destroyRegionSet(set); }
    // Scrolls the item list to the middle, where positional walks cost most.
    void scrollToMiddle() {
        int top = source.rows / 2;
        sendRegionMessage(set, REGION_ITEM_LIST, RM_SET_TOP, &top);
        sendRegionMessage(set, REGION_ITEM_SCROLL, RM_REFRESH, nullptr);
    }
};

void BM_FillBaseline(benchmark::State &state) {
    emu::Session session; // whose screen holds the raster
    LWRasterFuncs &funcs = emu::rasterFuncs();
    LWRasterID raster = funcs.create(420, 240, 0);
    for (auto _ : state)
        funcs.drawBox(raster, 4151, 0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    funcs.destroy(raster);
}
BENCHMARK(BM_FillBaseline)->Args({420, 240})->Args({120, 144})->Args({18, 240});

void BM_RedrawItemList(benchmark::State &state) {
    Editor editor(static_cast<int>(state.range(0)));
    editor.scrollToMiddle();
    Region &region = editor.set->regions[REGION_ITEM_LIST];
    for (auto _ : state)
        region.drawHandler(nullptr, editor.set->rasters[REGION_ITEM_LIST], region.userData, 2, 4, 248, 420, 240);
}
BENCHMARK(BM_RedrawItemList)->Arg(100)->Arg(10000);

void BM_RedrawTabList(benchmark::State &state) {
    Editor editor(static_cast<int>(state.range(0)));
    Region &region = editor.set->regions[REGION_TAB_LIST];
    for (auto _ : state)
        region.drawHandler(nullptr, editor.set->rasters[REGION_TAB_LIST], region.userData, 0, 6, 64, 120, 144);
}
BENCHMARK(BM_RedrawTabList)->Arg(100)->Arg(10000);

void BM_RedrawScrollBar(benchmark::State &state) {
    Editor editor(static_cast<int>(state.range(0)));
    Region &region = editor.set->regions[REGION_ITEM_SCROLL];
    for (auto _ : state)
        region.drawHandler(nullptr, editor.set->rasters[REGION_ITEM_SCROLL], region.userData, 3, 427, 248, 18, 240);
}
BENCHMARK(BM_RedrawScrollBar)->Arg(100)->Arg(10000);

// A change of the row count: the check states rebuilt by the reset the
// editor sends, then the list drawn.
void BM_ItemRebuild(benchmark::State &state) {
    Editor editor(static_cast<int>(state.range(0)));
    editor.scrollToMiddle();
    Region &region = editor.set->regions[REGION_ITEM_LIST];
    int rows = editor.source.rows;
    for (auto _ : state) {
        editor.source.rows = editor.source.rows == rows ? rows - 1 : rows;
        region.messageHandler(&region, RM_RESET_CHECKS, nullptr);
        region.drawHandler(nullptr, editor.set->rasters[REGION_ITEM_LIST], region.userData, 2, 4, 248, 420, 240);
    }
}
BENCHMARK(BM_ItemRebuild)->Arg(100)->Arg(10000);

// A press and release on a shown row of the item list: check states set,
// list redrawn and copied to the panel, RM_END_DRAG to every region.
void itemPress(benchmark::State &state, ModifierKeys keys) {
    Editor editor(static_cast<int>(state.range(0)));
    editor.scrollToMiddle();
    editor.set->live = keys;
    int flip = 0;
    for (auto _ : state) {
        int y = 248 + 18 * (2 + 3 * flip) + 5;
        dispatchMouse(editor.set, MOUSE_HELD, 100, y);
        dispatchMouse(editor.set, 0, 100, y);
        flip ^= 1;
    }
}
void BM_ItemPress(benchmark::State &state) { itemPress(state, {}); }
void BM_ItemCtrlPress(benchmark::State &state) { itemPress(state, {1, 0, 0}); }
void BM_ItemAltPress(benchmark::State &state) { itemPress(state, {0, 1, 0}); }
BENCHMARK(BM_ItemPress)->Arg(100)->Arg(10000);
BENCHMARK(BM_ItemCtrlPress)->Arg(100)->Arg(10000);
BENCHMARK(BM_ItemAltPress)->Arg(100)->Arg(10000);

// One held move of a tab drag onto the neighbouring row.
void BM_TabDragStep(benchmark::State &state) {
    Editor editor(static_cast<int>(state.range(0)));
    dispatchMouse(editor.set, MOUSE_HELD, 20, 64 + 18 * 2 + 5);
    int flip = 0;
    for (auto _ : state) {
        dispatchMouse(editor.set, MOUSE_HELD, 20, 64 + 18 * (3 + flip) + 5);
        flip ^= 1;
    }
    dispatchMouse(editor.set, 0, 20, 64);
}
BENCHMARK(BM_TabDragStep)->Arg(100)->Arg(10000);

// One held move of the item list's thumb by 3 pixels, which changes the
// first row on 100 rows as on 10,000: the list and the bar redrawn.
void BM_ItemScrollStep(benchmark::State &state) {
    Editor editor(static_cast<int>(state.range(0)));
    editor.scrollToMiddle();
    int thumb = 248 + editor.itemScroll.thumbPos + 5;
    dispatchMouse(editor.set, MOUSE_HELD, 430, thumb);
    int flip = 0;
    for (auto _ : state) {
        dispatchMouse(editor.set, MOUSE_HELD, 430, thumb + 3 * flip);
        flip ^= 1;
    }
    dispatchMouse(editor.set, 0, 430, thumb);
}
BENCHMARK(BM_ItemScrollStep)->Arg(100)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
