// A single-column list in one region: a header band, rows from a data source
// with optional 16-pixel icon columns, a selected row, and reordering by
// dragging. The list stores no entries; it asks its callbacks each time.
#pragma once

#include "widgets/list_view.h"
#include "widgets/region_set.h"

// Colour roles beside the frame's (list_view.h), as host panel colour indices.
constexpr int kRowListHeaderColour = 4141;
constexpr int kRowListSelectionColour = 4152;
constexpr int kRowListTextColour = 4139; // row text, check marks
constexpr int kRowListLineColour = 4149; // under every row, right of every icon column
constexpr int kRowListDragMarkerColour = 4146;

struct RowList : ListView {
    int iconColumns;
    int (*isChecked)(void *userData, int row, int column);
    const char *(*getText)(void *userData, int row);
    // The header's content; receives the whole region's size. Result ignored.
    int (*drawHeader)(void *userData, int x, int y, int width, int height, LWRasterID raster);
    // Extra drawing of a row right of the icon columns. Result ignored.
    int (*drawRow)(void *userData, int row, int x, int y, int width, int height, LWRasterID raster);
    // A row was pressed: 0 lets the press go on into a drag, 1 ends it.
    int (*onSelect)(void *userData, int row, int x);
    void (*onIconClick)(void *userData, int row, int column);
    // The dragged row moves onto `toRow`. Result ignored.
    int (*onMove)(void *userData, int fromRow, int toRow);
    int dragRow; // -1 none
};

// A list of `regionHeight` pixels with the given text height and no callbacks:
// count 0, top 0, no selection, no drag.
void initRowList(RowList *list, int iconColumns, int textHeight, int regionHeight);

RegionMessageHandler rowListMessage;
RegionMouseHandler rowListMouse;
RegionDrawHandler rowListDraw;
