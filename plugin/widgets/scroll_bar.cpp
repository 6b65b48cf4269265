// Scroll bar: state, messages, mouse, drawing. The thumb arithmetic is 32-bit
// float, left to right, truncated toward zero (the module is built without
// fused multiply-add), so a thumb lands on the same pixel on every machine.
#include "widgets/scroll_bar.h"

#include <cmath>
#include <limits>

#include "host/raster_calls.h"

namespace {

constexpr int kMinThumbSize = 24;
constexpr int kFourGripsFrom = 40; // thumbs this long get 4 grip pairs, shorter ones 2
constexpr int kGripPitch = 6;
constexpr int kTwoGripsSpan = 8;   // from the first line of 2 pairs to the end of the last
constexpr int kFourGripsSpan = 24; // the same for 4 pairs

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

ScrollBar *barOf(Region *region) { return region != nullptr ? static_cast<ScrollBar *>(region->userData) : nullptr; }

bool listAnswers(const ScrollBar *bar) { return bar->list != nullptr && bar->list->messageHandler != nullptr; }

void askList(ScrollBar *bar, int code, void *param) { bar->list->messageHandler(bar->list, code, param); }

void readList(ScrollBar *bar) {
    askList(bar, RM_GET_COUNT, &bar->count);
    askList(bar, RM_GET_VISIBLE_ROWS, &bar->visibleRows);
    askList(bar, RM_GET_TOP, &bar->top);
}

void clampThumb(ScrollBar *bar) {
    if (bar->thumbPos < 0) bar->thumbPos = 0;
    if (bar->thumbPos + bar->thumbSize >= bar->trackLength) bar->thumbPos = bar->trackLength - bar->thumbSize;
}

// A list with no row that fits (visibleRows <= 0, a text height taller than
// the region) would divide by a count of 0 or scale by a negative row count:
// such a bar fills its track like a list whose rows all fit.
void computeThumb(ScrollBar *bar) {
    bool scrolls = bar->visibleRows > 0 && bar->count > bar->visibleRows && bar->trackLength > 0;
    if (scrolls) {
        bar->thumbSize = truncateToInt(static_cast<float>(bar->trackLength) / static_cast<float>(bar->count) *
                                       static_cast<float>(bar->visibleRows));
        if (bar->thumbSize < kMinThumbSize) bar->thumbSize = kMinThumbSize;
    } else {
        bar->thumbSize = bar->trackLength;
    }
    if (bar->thumbSize == bar->trackLength) {
        bar->thumbPos = 0;
        return;
    }
    bar->thumbPos = truncateToInt(static_cast<float>(bar->trackLength) / static_cast<float>(bar->count) *
                                  static_cast<float>(bar->top));
    clampThumb(bar);
}

// One step of a thumb drag or of paging: the thumb moves, the list's first
// row follows the unclamped thumb, then the thumb is clamped.
void moveThumb(Region *region, ScrollBar *bar, int y) {
    int position = bar->thumbPos;
    switch (bar->dragMode) {
    case SCROLL_THUMB: position = y - bar->grabOffset; break;
    case SCROLL_PAGE_UP: position = bar->thumbPos - bar->thumbSize; break;
    case SCROLL_PAGE_DOWN: position = bar->thumbPos + bar->thumbSize; break;
    default: return;
    }
    if (position != bar->thumbPos) {
        bar->thumbPos = position;
        region->dirty = 1;
    }
    int top = 0;
    if (bar->thumbSize != bar->trackLength) {
        top = truncateToInt(static_cast<float>(bar->count) / static_cast<float>(bar->trackLength) *
                            static_cast<float>(bar->thumbPos));
        if (top < 0) top = 0;
        if (top >= bar->count) top = bar->count - 1;
    }
    if (top != bar->top) {
        bar->top = top;
        if (listAnswers(bar)) askList(bar, RM_SET_TOP, &bar->top);
    }
    clampThumb(bar);
}

} // namespace

int scrollBarMessage(Region *region, int code, void *param) {
    ScrollBar *bar = barOf(region);
    if (bar == nullptr) return 0;
    switch (code) {
    case RM_INIT:
        if (listAnswers(bar)) {
            readList(bar);
        } else {
            bar->count = 0;
            bar->visibleRows = 1;
            bar->top = 0;
        }
        bar->width = region->width;
        bar->trackLength = region->height;
        computeThumb(bar);
        return 0;
    case RM_LINK: bar->list = static_cast<Region *>(param); return 0;
    case RM_REFRESH:
        if (listAnswers(bar)) {
            readList(bar);
            askList(bar, RM_REFRESH, nullptr);
        }
        computeThumb(bar);
        region->dirty = 1;
        return 1;
    case RM_END_DRAG:
        if (bar->dragMode != SCROLL_IDLE) {
            bar->dragMode = SCROLL_IDLE;
            bar->grabOffset = 0;
        }
        return 0;
    default: return 0;
    }
}

int scrollBarMouse(LWPanelID, Region *region, int, int, int y, const PressState *press) {
    ScrollBar *bar = barOf(region);
    if (bar == nullptr || press == nullptr || bar->thumbSize == bar->trackLength) return 0;
    if (press->pressCount == 0) {
        if (y < bar->thumbPos) {
            bar->dragMode = SCROLL_PAGE_UP;
        } else if (y > bar->thumbPos + bar->thumbSize) {
            bar->dragMode = SCROLL_PAGE_DOWN;
        } else {
            bar->dragMode = SCROLL_THUMB;
            bar->grabOffset = y - bar->thumbPos;
            return 0;
        }
        moveThumb(region, bar, y);
        return 0;
    }
    bool moves = bar->dragMode == SCROLL_THUMB || (bar->dragMode == SCROLL_PAGE_UP && y < bar->thumbPos) ||
                 (bar->dragMode == SCROLL_PAGE_DOWN && y > bar->thumbPos + bar->thumbSize);
    if (moves) moveThumb(region, bar, y);
    return 0;
}

int scrollBarDraw(LWPanelID, LWRasterID raster, void *userData, int, int, int, int w, int h) {
    const ScrollBar *bar = static_cast<const ScrollBar *>(userData);
    if (bar == nullptr) return 1;
    rasterBox(raster, kScrollBarTrackColour, 0, 0, w, h);
    rasterBox(raster, kScrollBarThumbFaceColour, 0, bar->thumbPos, w - 1, bar->thumbSize - 1);
    int t = bar->thumbPos + 1;
    int b = bar->thumbPos + bar->thumbSize - 3;
    rasterLine(raster, kScrollBarHighlightColour, 1, t, w - 3, t);
    rasterLine(raster, kScrollBarHighlightColour, 1, t, 1, b);
    rasterLine(raster, kScrollBarShadowColour, 1, b, w - 3, b);
    rasterLine(raster, kScrollBarShadowColour, w - 3, t, w - 3, b);
    bool fourPairs = bar->thumbSize >= kFourGripsFrom;
    int pairs = fourPairs ? 4 : 2;
    int y0 = bar->thumbPos + ((bar->thumbSize - (fourPairs ? kFourGripsSpan : kTwoGripsSpan)) >> 1);
    for (int k = 0; k < pairs; ++k) {
        int y = y0 + kGripPitch * k;
        rasterLine(raster, kScrollBarGripColour, 3, y, w - 5, y);
        rasterLine(raster, kScrollBarHighlightColour, 3, y + 1, w - 5, y + 1);
    }
    return 1;
}
