// The list core shared by the row list and the check list: state, messages,
// the row under the pointer, the first-row limit, and the frame.
#include "widgets/list_view.h"

#include "host/raster_calls.h"

namespace {

constexpr int kRowPadding = 4; // rowHeight = textHeight + kRowPadding

} // namespace

void initListView(ListView *list, int textHeight, int regionHeight) {
    *list = ListView{};
    list->textHeight = textHeight;
    list->rowHeight = textHeight + kRowPadding;
    // The header takes one row's worth of the height: a region 200 high with text 16 high has rows
    // of 20 and shows 200 / 20 - 1 = 9 of them. The test keeps a row height of 0 from being
    // divided by.
    list->visibleRows = list->rowHeight > 0 ? regionHeight / list->rowHeight - 1 : 0;
    list->selection = -1;
}

int listViewMessage(ListView *list, Region *region, int code, void *param) {
    int *value = static_cast<int *>(param);
    // A result of 1 makes sendRegionMessage redraw, so just the codes that set dirty answer 1 and
    // the getters answer 0. Stored values are not checked against the count here.
    switch (code) {
    case RM_REFRESH: region->dirty = 1; return 1;
    case RM_SET_TOP:
        if (value == nullptr) return 0;
        list->top = *value;
        region->dirty = 1;
        return 1;
    case RM_GET_TOP:
        if (value != nullptr) *value = list->top;
        return 0;
    case RM_SET_SELECTION:
        if (value == nullptr) return 0;
        list->selection = *value;
        region->dirty = 1;
        return 1;
    case RM_GET_SELECTION:
        if (value != nullptr) *value = list->selection;
        return 0;
    case RM_GET_COUNT:
        list->count = list->getCount != nullptr ? list->getCount(list->userData) : 0;
        if (value != nullptr) *value = list->count;
        return 0;
    case RM_GET_VISIBLE_ROWS:
        if (value != nullptr) *value = list->visibleRows;
        return 0;
    default: return 0;
    }
}

// With rows of 20 and top 5, y 45 gives 25 / 20 = 1, so row 6. The result may lie past the last
// row, so callers check the range, and rowHeight must not be 0.
int listRowAt(const ListView *list, int y) { return (y - list->rowHeight) / list->rowHeight + list->top; }

int settleListRows(ListView *list) {
    if (list->getCount != nullptr) list->count = list->getCount(list->userData);
    int shown = list->count < list->visibleRows ? list->count : list->visibleRows;
    // RM_SET_TOP stores any value; a negative one would show rows before the
    // first.
    if (list->top < 0) list->top = 0;
    // With 30 rows, 9 visible and top 25, 9 + 25 exceeds 30, so top becomes 21 and rows 21 to 29
    // fill the page. With fewer rows than fit, the difference is negative and becomes 0.
    if (shown + list->top > list->count) {
        list->top = list->count - list->visibleRows;
        if (list->top < 0) list->top = 0;
    }
    return shown;
}

void drawListBackground(LWRasterID raster, int w, int h) {
    rasterBox(raster, kListBackgroundColour, 1, 1, w - 1, h - 1);
}

void drawListHeaderLine(const ListView *list, LWRasterID raster, int w) {
    // This is the first pixel line of the first row, so it has to be drawn after the rows or a
    // selected row's fill would cover it.
    rasterLine(raster, kListHeaderLineColour, 0, list->rowHeight, w - 1, list->rowHeight);
}

void drawListBorder(LWRasterID raster, int w, int h) {
    rasterLine(raster, kListBorderColour, 0, 0, w - 1, 0);
    rasterLine(raster, kListBorderColour, 0, h - 1, w - 1, h - 1);
    rasterLine(raster, kListBorderColour, 0, 0, 0, h - 1);
    rasterLine(raster, kListBorderColour, w - 1, 0, w - 1, h - 1);
}
