// Row list: state, messages, mouse (selection and drag reordering), drawing.
#include "widgets/row_list.h"

#include "host/raster_calls.h"
#include "widgets/pixel_icons.h"

namespace {

constexpr int kIconColumnWidth = 16;
constexpr int kTextIndent = 2;
constexpr int kMarkerBarHeight = 3;
// Equals the height of the triangle icons; the upper marker is placed by it so that its base meets
// the dragged row.
constexpr int kMarkerTriangleHeight = 8;

// The cast is unchecked: a region using these handlers must carry a RowList as its userData.
RowList *listOf(Region *region) { return region != nullptr ? static_cast<RowList *>(region->userData) : nullptr; }

int firstPressEvent(Region *region, RowList *list, int x, int y) {
    list->dragRow = -1;
    int result = 0;
    // listRowAt maps the header band to the top row, so without this test a press on the header
    // would select that row.
    if (y >= list->rowHeight) {
        int row = listRowAt(list, y);
        if (row >= 0 && row < list->count) {
            list->selection = row;
            if (list->onSelect != nullptr) result = list->onSelect(list->userData, row, x);
            if (list->onIconClick != nullptr && list->iconColumns > 0) {
                for (int c = 0; c < list->iconColumns; ++c) {
                    // The first column whose right edge lies beyond x is taken: with two columns,
                    // x 20 fails 20 < 16 and passes 20 < 32, giving column 1. An x of 32 or more
                    // hits none.
                    if (x >= kIconColumnWidth * (c + 1)) continue;
                    // Runs after onSelect and passes the stored selection, so a selection changed
                    // by that callback is the one used.
                    list->onIconClick(list->userData, list->selection, c);
                    break;
                }
            }
        }
    }
    region->dirty = 1;
    return result;
}

void dragStep(Region *region, RowList *list, int y) {
    if (list->onMove == nullptr || list->count <= 1) return;
    // The drag starts at the first held event after the press, so a press released at once never
    // has a dragged row.
    if (list->dragRow == -1) list->dragRow = list->selection;
    int row = listRowAt(list, y);
    // Staying within the dragged row does nothing, so onMove runs once per row change and not per
    // mouse event.
    if (row < 0 || row >= list->count || row == list->dragRow) return;
    list->onMove(list->userData, list->dragRow, row);
    // The entry now stands at its new row, so both follow it. Dragging from 2 over 3 to 4 calls
    // onMove(2, 3) and then onMove(3, 4).
    list->selection = row;
    list->dragRow = row;
    region->dirty = 1;
}

// Two bars framing the dragged row with a triangle pointing away from it
// above and below; parts outside the raster are clipped by the raster.
void drawDragMarkers(const RowList *list, LWRasterID raster, int w) {
    // The same position as rowY in rowListDraw: with rows of 20, top 4 and dragged row 6, the row
    // starts at 60. The bars then start at 59 and 79, the triangles at 52 and 80.
    int yT = list->rowHeight * (list->dragRow - list->top + 1);
    int xM = (w - kIconColumnWidth) >> 1;
    drawPixelIcon(raster, xM, yT - kMarkerTriangleHeight, ICON_ARROW_UP, kRowListDragMarkerColour);
    rasterBox(raster, kRowListDragMarkerColour, 0, yT - 1, w, kMarkerBarHeight);
    rasterBox(raster, kRowListDragMarkerColour, 0, yT + list->rowHeight - 1, w, kMarkerBarHeight);
    drawPixelIcon(raster, xM, yT + list->rowHeight, ICON_ARROW_DOWN, kRowListDragMarkerColour);
}

} // namespace

void initRowList(RowList *list, int iconColumns, int textHeight, int regionHeight) {
    *list = RowList{};
    initListView(list, textHeight, regionHeight);
    list->iconColumns = iconColumns;
    // Zero would mean that row 0 is being dragged, and drawing would show its markers.
    list->dragRow = -1;
}

int rowListMessage(Region *region, int code, void *param) {
    RowList *list = listOf(region);
    if (list == nullptr) return 0;
    if (code != RM_END_DRAG) return listViewMessage(list, region, code, param);
    // Every release sends this message to all regions; answering 0 without a drag avoids a
    // needless redraw.
    if (list->dragRow == -1) return 0;
    list->dragRow = -1;
    region->dirty = 1;
    return 1;
}

int rowListMouse(LWPanelID, Region *region, int, int x, int y, const PressState *press) {
    RowList *list = listOf(region);
    // The row height is tested because listRowAt divides by it.
    if (list == nullptr || press == nullptr || list->rowHeight <= 0) return 0;
    if (press->pressCount == 0) return firstPressEvent(region, list, x, y);
    dragStep(region, list, y);
    return 0;
}

int rowListDraw(LWPanelID, LWRasterID raster, void *userData, int, int, int, int w, int h) {
    RowList *list = static_cast<RowList *>(userData);
    if (list == nullptr) return 1;
    int k = kIconColumnWidth * list->iconColumns;
    drawListBackground(raster, w, h);
    rasterBox(raster, kRowListHeaderColour, 0, 0, w, list->rowHeight);
    if (list->drawHeader != nullptr) list->drawHeader(list->userData, 0, 0, w, h, raster);
    // Has to come before the loop, since it may change top, from which the row numbers are
    // counted.
    int n = settleListRows(list);
    for (int i = 0; i < n; ++i) {
        int row = list->top + i;
        int rowY = list->rowHeight * (i + 1);
        int textY = rowY + ((list->rowHeight - list->textHeight) >> 1);
        // Filled before the row's check marks and text, which would otherwise be covered.
        if (row == list->selection) rasterBox(raster, kRowListSelectionColour, 0, rowY, w, list->rowHeight);
        if (list->isChecked != nullptr)
            for (int c = 0; c < list->iconColumns; ++c)
                if (list->isChecked(list->userData, row, c) != 0)
                    drawPixelIcon(raster, kIconColumnWidth * c, textY, ICON_CHECK, kRowListTextColour);
        if (list->drawRow != nullptr) list->drawRow(list->userData, row, k, rowY, w - k, list->rowHeight, raster);
        if (list->getText != nullptr)
            rasterText(raster, list->getText(list->userData, row), kRowListTextColour, k + kTextIndent, textY);
        // The line lies on the first pixel line of the next row, so a selected next row paints
        // over it.
        int lineY = list->rowHeight * (i + 2);
        rasterLine(raster, kRowListLineColour, 0, lineY, w - 1, lineY);
    }
    drawListHeaderLine(list, raster, w);
    for (int c = 0; c < list->iconColumns; ++c) {
        int x = kIconColumnWidth * (c + 1);
        rasterLine(raster, kRowListLineColour, x, 0, x, h - 1);
    }
    drawListBorder(raster, w, h);
    // Drawn last so that the markers stay visible over the rows, lines and border.
    if (list->dragRow != -1) drawDragMarkers(list, raster, w);
    return 1;
}
