// Check list: state, messages, mouse (check states by modifier keys), drawing
// through the row raster, destroy. Passes over the check states follow the
// slot links, never a walk from `head` per position: a press writes them in
// one pass (a Ctrl-press first walks to the lowest checked row and stops
// there), a drawing walks to its first row once. Drawing reads the check
// states and never changes them.
#include "widgets/check_list.h"

#include <memory>
#include <new>

#include "host/panel_calls.h"
#include "host/raster_calls.h"

namespace {

constexpr int kTextIndent = 2; // cell text sits this far right of and below the cell corner
constexpr int kChecksCapacity = 10;
constexpr int kChecksGrowth = 5;
constexpr uintptr_t kChecked = 1;

CheckList *listOf(Region *region) { return region != nullptr ? static_cast<CheckList *>(region->userData) : nullptr; }

// Each position of the list in order, by its slot.
template <typename Visit> void forEachSlot(SlotList *checks, Visit visit) {
    int32_t slot = checks->head;
    for (int32_t j = 0; j < checks->count && slot >= 0; ++j, slot = checks->slots[slot].next)
        visit(j, checks->slots[slot]);
}

int lowestChecked(SlotList *checks) {
    int32_t slot = checks->head;
    for (int32_t j = 0; j < checks->count && slot >= 0; ++j, slot = checks->slots[slot].next)
        if (checks->slots[slot].payload != 0) return j;
    return -1;
}

// `count` clear entries, appended in one pass: appending them one by one
// would walk the list and scan the slot array for every entry.
void resetChecks(SlotList *checks, int count) {
    clear(checks);
    if (count <= 0) return;
    std::unique_ptr<uintptr_t[]> states(new (std::nothrow) uintptr_t[static_cast<size_t>(count)]());
    if (states == nullptr) return;
    appendAll(checks, states.get(), count);
}

void setChecksForPress(CheckList *list, int row, const PressState *press) {
    SlotList *checks = list->checks;
    if (checks == nullptr) return;
    if (press->ctrl != 0) {
        int anchor = lowestChecked(checks);
        if (anchor < 0) anchor = 0;
        int first = anchor < row ? anchor : row;
        int last = anchor < row ? row : anchor;
        forEachSlot(checks, [&](int j, Slot &slot) { slot.payload = j >= first && j <= last ? kChecked : 0; });
    } else if (press->alt != 0) {
        int32_t slot = slotAt(checks, row);
        if (slot >= 0) checks->slots[slot].payload = checks->slots[slot].payload != 0 ? 0 : kChecked;
    } else {
        forEachSlot(checks, [&](int j, Slot &slot) { slot.payload = j == row ? kChecked : 0; });
    }
}

// The list's background where no copy of the row raster lands. Those copies
// are opaque and, when every column fits in the row raster, cover the
// columns' width from the top (from the first row without a header) down
// to the last row shown; the background boxes leave that out, so it does
// not matter whether they come before the copies or after.
void drawUncoveredBackground(const CheckList *list, LWRasterID raster, int w, int h, int rows) {
    int right = 0;
    for (int c = 0; c < list->columnCount && right >= 0; ++c)
        right = list->columnWidths[c] <= list->rowWidth ? right + list->columnWidths[c] : -1;
    const int top = list->drawHeader != nullptr ? 1 : list->rowHeight;
    const int bottom = list->rowHeight * (rows > 0 ? rows + 1 : 1);
    if (list->rowRaster == nullptr || right <= 0 || bottom <= top) {
        drawListBackground(raster, w, h);
        return;
    }
    if (right > w) right = w;
    rasterBox(raster, kListBackgroundColour, 1, 1, w - 1, top - 1);
    rasterBox(raster, kListBackgroundColour, 1, bottom, w - 1, h - bottom);
    rasterBox(raster, kListBackgroundColour, right, top, w - right, (bottom < h ? bottom : h) - top);
}

} // namespace

CheckList *createCheckList(int columnCount, const int *columnSpecs, int width, int height, CheckList *state) {
    if (state == nullptr) state = new (std::nothrow) CheckList{};
    if (state == nullptr) return nullptr;
    *state = CheckList{};
    initListView(state, displayTextHeight(), height);
    state->columnCount = columnCount > 0 && columnSpecs != nullptr ? columnCount : 0;
    state->rowRaster = rasterCreate(width, state->rowHeight);
    state->rowWidth = width;
    // Percentages share what the fixed columns leave, so -50, -50 fill the width.
    if (state->columnCount > 0) state->columnWidths = new (std::nothrow) int[state->columnCount]{};
    if (state->columnWidths == nullptr) state->columnCount = 0;
    int left = width;
    for (int c = 0; c < state->columnCount; ++c)
        if (columnSpecs[c] > 0) left -= columnSpecs[c];
    if (left < 0) left = 0;
    for (int c = 0; c < state->columnCount; ++c) {
        int requested = columnSpecs[c];
        state->columnWidths[c] =
            requested > 0 ? requested : static_cast<int>(static_cast<float>(-requested) * left / 100.0f);
    }
    state->checks = newSlotList(kChecksCapacity, kChecksGrowth);
    return state;
}

int checkListMessage(Region *region, int code, void *param) {
    CheckList *list = listOf(region);
    if (list == nullptr) return 0;
    switch (code) {
    case RM_GET_CHECKS:
        if (param != nullptr) *static_cast<SlotList **>(param) = list->checks;
        return 0;
    case RM_RESET_CHECKS:
        list->count = list->getCount != nullptr ? list->getCount(list->userData) : 0;
        if (list->checks != nullptr) resetChecks(list->checks, list->count);
        region->dirty = 1;
        return 1;
    default: return listViewMessage(list, region, code, param);
    }
}

int checkListMouse(LWPanelID, Region *region, int, int x, int y, const PressState *press) {
    CheckList *list = listOf(region);
    if (list == nullptr || press == nullptr || press->pressCount != 0 || list->rowHeight <= 0) return 0;
    int column = -1;
    int left = 0;
    int columnWidth = 0;
    for (int c = 0; c < list->columnCount; ++c) {
        if (x < left + list->columnWidths[c]) {
            column = c;
            columnWidth = list->columnWidths[c];
            break;
        }
        left += list->columnWidths[c];
    }
    region->dirty = 1;
    if (y < list->rowHeight) {
        if (list->onCellClick == nullptr) return 0;
        return list->onCellClick(list->userData, -1, column, x - left, y, columnWidth, list->rowHeight, list->checks);
    }
    int row = listRowAt(list, y);
    if (row < 0 || row >= list->count) return 0;
    list->selection = row;
    setChecksForPress(list, row, press);
    if (list->onCellClick == nullptr) return 0;
    return list->onCellClick(list->userData, row, column, x - left, y, columnWidth, list->rowHeight, list->checks);
}

int checkListDraw(LWPanelID, LWRasterID raster, void *userData, int, int, int, int w, int h) {
    CheckList *list = static_cast<CheckList *>(userData);
    if (list == nullptr) return 1;
    const int rowHeight = list->rowHeight;
    if (list->drawHeader != nullptr) {
        for (int c = 0, cx = 0; c < list->columnCount; cx += list->columnWidths[c], ++c) {
            int width = list->columnWidths[c];
            rasterBox(list->rowRaster, kCheckListHeaderColour, 0, 0, width, rowHeight);
            list->drawHeader(list->userData, 0, 0, width, rowHeight, c, list->rowRaster);
            rasterToRaster(list->rowRaster, 0, 0, raster, cx, 0, width, rowHeight);
        }
    }
    int n = settleListRows(list);
    drawUncoveredBackground(list, raster, w, h, n);
    int32_t slot = list->checks != nullptr && n > 0 ? slotAt(list->checks, list->top) : -1;
    for (int i = 0; i < n; ++i) {
        int row = list->top + i;
        bool checked = slot >= 0 && list->checks->slots[slot].payload != 0;
        for (int c = 0, cx = 0; c < list->columnCount; cx += list->columnWidths[c], ++c) {
            int width = list->columnWidths[c];
            rasterBox(list->rowRaster, checked ? kCheckListCheckedColour : kCheckListUncheckedColour, 0, 0, width,
                      rowHeight);
            if (list->drawCell != nullptr)
                list->drawCell(list->userData, row, c, 0, 0, width, rowHeight, list->rowRaster);
            if (list->getCellText != nullptr)
                rasterText(list->rowRaster, list->getCellText(list->userData, row, c), kCheckListTextColour,
                           kTextIndent, kTextIndent);
            rasterLine(list->rowRaster, kCheckListLineColour, 0, rowHeight - 1, w - 1, rowHeight - 1);
            rasterToRaster(list->rowRaster, 0, 0, raster, cx, rowHeight * (i + 1), width, rowHeight);
        }
        if (slot >= 0) slot = list->checks->slots[slot].next;
    }
    drawListHeaderLine(list, raster, w);
    for (int c = 0, x = 0; c + 1 < list->columnCount; ++c) {
        x += list->columnWidths[c];
        rasterLine(raster, kCheckListLineColour, x - 1, 0, x - 1, h - 1);
    }
    drawListBorder(raster, w, h);
    return 1;
}

void destroyCheckList(void *state) {
    CheckList *list = static_cast<CheckList *>(state);
    if (list == nullptr) return;
    delete[] list->columnWidths;
    list->columnWidths = nullptr;
    if (list->checks != nullptr) freeSlotList(list->checks);
    list->checks = nullptr;
    rasterDestroy(list->rowRaster);
    list->rowRaster = nullptr;
}
