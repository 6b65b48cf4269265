// A multi-column list with a check state per row. Cells are drawn into a
// one-row raster and copied into the region; a press sets check states by the
// modifier keys. The states live in a SlotList whose payloads are 0 or 1.
#pragma once

#include "model/slot_list.h"
#include "widgets/region_set.h"

struct CheckList {
    int columnCount;
    int textHeight;
    int rowHeight;   // textHeight + 4; the header is one row high
    int visibleRows; // region height / rowHeight - 1
    int (*getCount)(void *userData);
    const char *(*getCellText)(void *userData, int row, int column);
    // One header cell into `raster` (the row raster). Result ignored.
    int (*drawHeader)(void *userData, int x, int y, int width, int height, int column, LWRasterID raster);
    // Extra drawing of one cell into `raster` (the row raster). Result ignored.
    int (*drawCell)(void *userData, int row, int column, int x, int y, int width, int height, LWRasterID raster);
    // A cell (row >= 0) or header cell (row -1) was pressed; the result
    // becomes the mouse handler's.
    int (*onCellClick)(void *userData, int row, int column, int x, int y, int columnWidth, int rowHeight,
                       SlotList *checks);
    void *userData;
    LWRasterID rowRaster; // region width × rowHeight
    int *columnWidths;    // columnCount entries, left to right
    int count;            // from the last getCount
    int top;
    int selection;    // row pressed last; -1 none
    SlotList *checks; // position = row; payload 1 checked, 0 not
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
