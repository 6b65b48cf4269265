// A multi-column list with a check state per row. Cells are drawn into a
// one-row raster and copied into the region; a press sets check states by the
// modifier keys. The states live in a SlotList whose payloads are 0 or 1. The
// owner of the rows resets them (RM_RESET_CHECKS) whenever the rows change:
// only it knows when a row stands for something else, and drawing never
// touches them.
#pragma once

#include "model/slot_list.h"
#include "widgets/list_view.h"
#include "widgets/region_set.h"

// Colour roles beside the frame's (list_view.h), as host panel colour indices.
constexpr int kCheckListUncheckedColour = 4151; // a row's cells
constexpr int kCheckListCheckedColour = 4152;
constexpr int kCheckListHeaderColour = 4141;
constexpr int kCheckListTextColour = 4139; // cell text
constexpr int kCheckListLineColour = 4149; // bottom of every row, between columns

struct CheckList : ListView {
    int columnCount;
    const char *(*getCellText)(void *userData, int row, int column);
    // One header cell into `raster` (the row raster). Result ignored.
    int (*drawHeader)(void *userData, int x, int y, int width, int height, int column, LWRasterID raster);
    // Extra drawing of one cell into `raster` (the row raster). Result ignored.
    int (*drawCell)(void *userData, int row, int column, int x, int y, int width, int height, LWRasterID raster);
    // A cell (row >= 0) or header cell (row -1) was pressed; the result
    // becomes the mouse handler's.
    int (*onCellClick)(void *userData, int row, int column, int x, int y, int columnWidth, int rowHeight,
                       SlotList *checks);
    LWRasterID rowRaster; // rowWidth × rowHeight
    int rowWidth;         // the region's width when the list was made
    int *columnWidths;    // columnCount entries, left to right
    SlotList *checks;     // position = row; payload 1 checked, 0 not; a row beyond it is unchecked
};

// A column entry > 0 is a width in pixels taken off what is left; -p is p percent of
// what is left. `state` is the caller's storage, or null to allocate a
// zero-filled one (which the caller then deletes).
CheckList *createCheckList(int columnCount, const int *columnSpecs, int width, int height, CheckList *state);
// The region's destroy handler: releases the widths, the checks and the row
// raster, not the state's own storage.
void destroyCheckList(void *state);

RegionMessageHandler checkListMessage;
RegionMouseHandler checkListMouse;
RegionDrawHandler checkListDraw;
