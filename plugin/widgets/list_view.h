// What the row list and the check list share: rows from a data source under
// a one-row header band, the first shown row, the selected row, the messages
// about them, the row under the pointer, the limit of the first row and the
// frame. Each list embeds a ListView as its first part.
#pragma once

#include "widgets/region_set.h"

// Colour roles of the frame, as host panel colour indices.
constexpr int kListBackgroundColour = 4151;
constexpr int kListHeaderLineColour = 4139; // the line under the header band
constexpr int kListBorderColour = 4148;

struct ListView {
    int textHeight;
    int rowHeight;   // textHeight + 4; the header is one row high
    int visibleRows; // region height / rowHeight - 1
    int (*getCount)(void *userData);
    void *userData; // handed to every callback of the list
    int count;      // from the last getCount
    int top;        // first shown row
    int selection;  // -1 none
};

// Rows of `textHeight` + 4 pixels in a region of `regionHeight`; no data
// source, count 0, top 0, no selection.
void initListView(ListView *list, int textHeight, int regionHeight);

// The messages every list answers alike: refresh, first row, selection,
// count and visible rows. Any other code does nothing and answers 0, so a
// list handles its own codes first.
int listViewMessage(ListView *list, Region *region, int code, void *param);

// The row under a local y, truncated toward zero: the header band maps to
// `top`, y <= 0 to the rows above it.
int listRowAt(const ListView *list, int y);

// Takes the count from the data source (when it has one) and brings `top`
// back so that the last page is full, or to 0 when every row fits; a
// negative `top` is raised to 0 as well. The number of rows to draw.
int settleListRows(ListView *list);

// The background inside the border, drawn first.
void drawListBackground(LWRasterID raster, int w, int h);
// The line under the header band.
void drawListHeaderLine(const ListView *list, LWRasterID raster, int w);
// The outer border, drawn over everything but drag markers.
void drawListBorder(LWRasterID raster, int w, int h);
