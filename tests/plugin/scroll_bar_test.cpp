// The scroll bar against a stand-in list (geometry, paging, drawing) and
// against a real row list in a region set (dragging past the end).
#include <gtest/gtest.h>

#include <vector>

#include "editor/editor_regions.h"
#include "ui/panel_surface.h"
#include "widget_test_support.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

namespace {

// A list region that answers the bar's questions and records what it is told.
struct StandIn {
    int count = 0, visibleRows = 0, top = 0;
    // Values accumulate in order of arrival. ScrollBarTest::init() does not clear them, so a later
    // init() in the same test still sees the earlier ones.
    std::vector<int> setTops;
    int refreshes = 0;
};

// userData must point to a StandIn. param is dereferenced for the three getters and RM_SET_TOP, so
// those need a valid int; RM_REFRESH may come with null.
int standInMessage(Region *region, int code, void *param) {
    auto *list = static_cast<StandIn *>(region->userData);
    int *value = static_cast<int *>(param);
    switch (code) {
    case RM_GET_COUNT: *value = list->count; return 0;
    case RM_GET_VISIBLE_ROWS: *value = list->visibleRows; return 0;
    case RM_GET_TOP: *value = list->top; return 0;
    // The row is recorded but list->top stays as the test set it, so a later RM_REFRESH of the bar
    // reads back the test's value and not the one the bar asked for.
    case RM_SET_TOP: list->setTops.push_back(*value); return 1;
    case RM_REFRESH: ++list->refreshes; return 1;
    default: return 0;
    }
}

// The tab list's region with the stand-in's handler alone.
Region standInRegion(StandIn *standIn) {
    // userData is a StandIn here, while the wired editor puts a RowList behind this region. The
    // mouse and draw handlers are therefore cleared, so that code written for a row list cannot
    // run on the wrong type.
    Region region = editorRegion(REGION_TAB_LIST, standIn);
    region.messageHandler = standInMessage;
    region.mouseHandler = nullptr;
    region.drawHandler = nullptr;
    return region;
}

struct ScrollBarTest : WidgetTest {
    StandIn standIn;
    Region listRegion = standInRegion(&standIn);
    ScrollBar bar{};
    Region barRegion = editorRegion(REGION_TAB_SCROLL, &bar);

    // Sets the list's answers first and then sends RM_INIT, because the bar fetches them while
    // handling that message. The track length goes into the region's height, which RM_INIT reads.
    void init(int trackLength, int count, int visibleRows, int top = 0) {
        barRegion.height = trackLength;
        standIn.count = count;
        standIn.visibleRows = visibleRows;
        standIn.top = top;
        // The bar starts with a full-length thumb and no rows, so the count, visible rows and
        // first row seen afterwards must have come from the list.
        bar = ScrollBar{18, trackLength, 0, trackLength, 0, 0, 0, 0, 0, &listRegion};
        EXPECT_EQ(scrollBarMessage(&barRegion, RM_INIT, nullptr), 0);
    }
    // A pressCount of 0 is the press itself, and higher counts are later events while the button
    // stays down. The bar chooses its drag mode at 0 and keeps it until RM_END_DRAG.
    int mouse(int pressCount, int y) {
        PressState press{pressCount, 0, 0, 0};
        return scrollBarMouse(nullptr, &barRegion, MOUSE_HELD, 5, y, &press);
    }
};

// The scale track / count keeps its fraction and only the product is cut down to whole pixels: 144
// / 30 = 4.8, times 7 gives 33, where a whole-number scale of 4 would give 28. The position is
// held between 0 and trackLength - thumbSize, so first row 29 (139.2) ends at 144 - 33 = 111.
TEST_F(ScrollBarTest, ThumbGeometry) {
    struct Case {
        const char *what;
        int trackLength, count, visibleRows, top;
        int thumbSize, thumbPos;
    } cases[] = {
        {"tab list, 30 rows, 7 visible: 144 / 30 x 7 = 33.6", 144, 30, 7, 0, 33, 0},
        {"1,000 rows, 12 visible: 2 pixels raised to 24", 240, 1000, 12, 0, 24, 0},
        {"first row 23: 144 / 30 x 23 = 110.4", 144, 30, 7, 23, 33, 110},
        {"first row 29 puts the thumb against the end", 144, 30, 7, 29, 33, 111},
        {"negative first row", 144, 30, 7, -4, 33, 0},
        {"all rows fit", 144, 5, 7, 0, 144, 0},
        {"exactly fits", 144, 7, 7, 3, 144, 0},
        {"no row fits under the header", 144, 30, 0, 5, 144, 0},
        {"negative visible rows, no rows", 144, 0, -1, 0, 144, 0},
        {"negative visible rows", 240, 30, -3, 2, 240, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init(c.trackLength, c.count, c.visibleRows, c.top);
        EXPECT_EQ(bar.count, c.count);
        EXPECT_EQ(bar.visibleRows, c.visibleRows);
        // The first row is stored as the list gave it, even at -4 or 29; the limits apply to
        // thumbPos alone.
        EXPECT_EQ(bar.top, c.top);
        EXPECT_EQ(bar.trackLength, c.trackLength);
        EXPECT_EQ(bar.thumbSize, c.thumbSize);
        EXPECT_EQ(bar.thumbPos, c.thumbPos);
        // RM_INIT computes the geometry without asking for a redraw, unlike RM_REFRESH.
        EXPECT_EQ(barRegion.dirty, 0);
    }
}

TEST_F(ScrollBarTest, InitTakesTheWidthAndTrackLengthFromTheBarsRegion) {
    struct Case {
        int width, height;
    } cases[] = {{18, 144}, {18, 240}, {25, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        barRegion.width = c.width;
        barRegion.height = c.height;
        // Width and track length start at 0, so the expected sizes can come only from the region.
        bar = ScrollBar{0, 0, 0, 0, 0, 0, 0, 0, 0, &listRegion};
        standIn.count = 30;
        standIn.visibleRows = 7;
        EXPECT_EQ(scrollBarMessage(&barRegion, RM_INIT, nullptr), 0);
        EXPECT_EQ(bar.width, c.width);
        EXPECT_EQ(bar.trackLength, c.height);
    }
}

TEST_F(ScrollBarTest, WithoutAListTheThumbFillsTheBar) {
    // The 7, 3 and 9s are leftovers that RM_INIT has to overwrite. Without a list it falls back to
    // 0 rows with 1 visible, which counts as everything fitting, so the thumb takes the full 144.
    bar = ScrollBar{0, 0, 7, 3, 9, 9, 9, 0, 0, nullptr};
    scrollBarMessage(&barRegion, RM_INIT, nullptr);
    EXPECT_EQ((std::vector<int>{bar.count, bar.visibleRows, bar.top, bar.thumbSize, bar.thumbPos}),
              (std::vector<int>{0, 1, 0, 144, 0}));
    // RM_REFRESH without a list keeps the last values.
    bar.count = 30;
    // The geometry is still recomputed from the kept values: 144 / 30 x 7 gives 33, and the region
    // is marked for redrawing.
    bar.visibleRows = 7;
    EXPECT_EQ(scrollBarMessage(&barRegion, RM_REFRESH, nullptr), 1);
    EXPECT_EQ(bar.thumbSize, 33);
    EXPECT_EQ(barRegion.dirty, 1);
    EXPECT_EQ(scrollBarMessage(&barRegion, RM_LINK, &listRegion), 0);
    EXPECT_EQ(bar.list, &listRegion);
    // The bar does not answer the list's queries; it returns 0 for RM_GET_COUNT.
    EXPECT_EQ(scrollBarMessage(&barRegion, RM_GET_COUNT, &bar.top), 0);
}

TEST_F(ScrollBarTest, RefreshReadsTheListAndPassesTheRefreshOn) {
    // Ten rows give a thumb of 100 (144 / 10 x 7 = 100.8). The list then changes without telling
    // the bar, so the 33 and 110 below prove that RM_REFRESH reads the list again.
    init(144, 10, 7);
    standIn.count = 30;
    standIn.top = 23;
    EXPECT_EQ(scrollBarMessage(&barRegion, RM_REFRESH, nullptr), 1);
    EXPECT_EQ(standIn.refreshes, 1);
    EXPECT_EQ(bar.thumbSize, 33);
    EXPECT_EQ(bar.thumbPos, 110);
}

// One mouse event or release and the state expected right after it. A negative pressCount stands
// for the release, and y is then unused.
struct PressStep {
    const char *what;
    int pressCount, y;
    int thumbPos, top, dragMode, dirty;
    std::vector<int> setTops; // RM_SET_TOP values the list received so far
};

// Steps build on one another, since thumb position, drag mode and the recorded rows carry over
// from step to step.
void play(ScrollBarTest &test, const std::vector<PressStep> &steps) {
    for (const PressStep &step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared before each step so that the expected dirty value belongs to that step alone,
        // whereas setTops is compared with the whole history.
        test.barRegion.dirty = 0;
        if (step.pressCount < 0) {
            EXPECT_EQ(scrollBarMessage(&test.barRegion, RM_END_DRAG, nullptr), 0);
        } else {
            EXPECT_EQ(test.mouse(step.pressCount, step.y), 0);
        }
        EXPECT_EQ(test.bar.thumbPos, step.thumbPos);
        EXPECT_EQ(test.bar.top, step.top);
        EXPECT_EQ(test.bar.dragMode, step.dragMode);
        EXPECT_EQ(test.barRegion.dirty, step.dirty);
        EXPECT_EQ(test.standIn.setTops, step.setTops);
    }
}

constexpr int kRelease = -1;

// A page moves the thumb by its own 33 pixels, and the first row follows from the new position at
// 30 / 144 rows per pixel: 33 gives 6.9, cut to 6; 66 gives 13; 99 gives 20. The thumb stays at 33
// and is not moved back to 28, where row 6 alone would put it. Paging stops at 99 because the
// pointer at 103 is then on the thumb. The last step sends no further RM_SET_TOP, though it still
// marks the bar dirty.
TEST_F(ScrollBarTest, PagingMovesOneThumbLengthPerEventUntilTheThumbReachesThePointer) {
    init(144, 30, 7);
    play(*this, {
                    {"press below the thumb pages down at once", 0, 100, 33, 6, SCROLL_PAGE_DOWN, 1, {6}},
                    {"moving, still below", 1, 101, 66, 13, SCROLL_PAGE_DOWN, 1, {6, 13}},
                    {"again", 2, 102, 99, 20, SCROLL_PAGE_DOWN, 1, {6, 13, 20}},
                    {"the thumb has reached the pointer", 3, 103, 99, 20, SCROLL_PAGE_DOWN, 0, {6, 13, 20}},
                    {"release", kRelease, 0, 99, 20, SCROLL_IDLE, 0, {6, 13, 20}},
                    {"press above pages up", 0, 10, 66, 13, SCROLL_PAGE_UP, 1, {6, 13, 20, 13}},
                    {"moving, still above", 1, 5, 33, 6, SCROLL_PAGE_UP, 1, {6, 13, 20, 13, 6}},
                    {"reaches the top", 2, 5, 0, 0, SCROLL_PAGE_UP, 1, {6, 13, 20, 13, 6, 0}},
                    {"above the bar: dirty, nothing moves", 3, -3, 0, 0, SCROLL_PAGE_UP, 1, {6, 13, 20, 13, 6, 0}},
                });
}

// The grab range includes both ends, 48 to 48 + 33 = 81. Grabbing at 81 stores an offset of 33, so
// moving to 91 puts the thumb at 91 - 33 = 58 and the first row at 58 x 30 / 144 = 12. A press at
// 82 pages instead: 48 + 33 = 81, which is row 16. Pressing the thumb does not mark the bar dirty;
// moving it does.
TEST_F(ScrollBarTest, TheThumbIsGrabbedFromItsTopToOnePixelPastItsFace) {
    init(144, 30, 7, 10); // thumb at 48, 33 long
    ASSERT_EQ(bar.thumbPos, 48);
    play(*this, {
                    {"press on the last included pixel", 0, 81, 48, 10, SCROLL_THUMB, 0, {}},
                    {"drag down 10", 1, 91, 58, 12, SCROLL_THUMB, 1, {12}},
                    {"back to where it was", 2, 81, 48, 10, SCROLL_THUMB, 1, {12, 10}},
                    {"release", kRelease, 0, 48, 10, SCROLL_IDLE, 0, {12, 10}},
                    {"one pixel further pages down", 0, 82, 81, 16, SCROLL_PAGE_DOWN, 1, {12, 10, 16}},
                    {"release", kRelease, 0, 81, 16, SCROLL_IDLE, 0, {12, 10, 16}},
                    {"press on the first pixel", 0, 81, 81, 16, SCROLL_THUMB, 0, {12, 10, 16}},
                });
    // The last press was at 81 with the thumb also at 81, so the pointer sits 0 pixels into it.
    EXPECT_EQ(bar.grabOffset, 0);
}

// With a full-length thumb there is nowhere to move, so a press must not even set a drag mode.
// setTops is shared by the three cases, and its staying empty shows that no case sent RM_SET_TOP.
TEST_F(ScrollBarTest, WhenEverythingFitsTheMouseIsIgnored) {
    struct Case {
        const char *what;
        int count, visibleRows;
    } cases[] = {{"5 rows, 7 visible", 5, 7}, {"no row fits", 30, 0}, {"negative visible rows", 30, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init(144, c.count, c.visibleRows);
        play(*this, {
                        {"press", 0, 100, 0, 0, SCROLL_IDLE, 0, {}},
                        {"drag", 1, 10, 0, 0, SCROLL_IDLE, 0, {}},
                    });
    }
}

TEST_F(ScrollBarTest, DrawsTrackThumbBevelAndGrips) {
    init(144, 30, 7, 10); // thumb at 48, 33 long
    LWRasterID raster = rasterCreate(18, 144);
    // 129 and 64 are the bar's place on the panel. They do not shift the drawing, which starts at
    // the raster's own corner.
    EXPECT_EQ(scrollBarDraw(nullptr, raster, &bar, 1, 129, 64, 18, 144), 1);
    const emu::Raster &image = pixels(raster);
    // The face covers x 0..16 and y 48..79 (thumbSize - 1 rows); the rest is track.
    EXPECT_EQ(columnSpanOf(image, 0, colour(kScrollBarThumbFaceColour)), std::make_pair(48, 79));
    EXPECT_EQ(spanOf(image, 60, colour(kScrollBarTrackColour)), std::make_pair(17, 17));
    EXPECT_EQ(image.pixel(0, 47), colour(kScrollBarTrackColour));
    // Row 80 is already track, yet a press there still grabs the thumb: the grab range reaches one
    // pixel past the face's last row, 79, to 81.
    EXPECT_EQ(image.pixel(0, 80), colour(kScrollBarTrackColour));
    // Bevel: highlight along the top (y 49) and left (x 1), shadow along the
    // bottom (y 78) and right (x 15).
    EXPECT_EQ(spanOf(image, 49, colour(kScrollBarHighlightColour)), std::make_pair(1, 14))
        << "x 15 is the right shadow";
    // The left highlight ends at 77 because the bottom shadow takes the corner pixel at y 78.
    EXPECT_EQ(columnSpanOf(image, 1, colour(kScrollBarHighlightColour)), std::make_pair(49, 77));
    EXPECT_EQ(spanOf(image, 78, colour(kScrollBarShadowColour)), std::make_pair(1, 15));
    EXPECT_EQ(columnSpanOf(image, 15, colour(kScrollBarShadowColour)), std::make_pair(49, 78));
    // Two grip pairs from thumbPos + 12: upper lines at 60 and 66, x 3..13.
    std::vector<int> upper, lower;
    // Column 3 is where the grip lines begin. It also crosses the top highlight, which shares its
    // colour with the lower line of each grip pair, hence the extra 49 in the second list.
    for (int y = 0; y < 144; ++y) {
        if (image.pixel(3, y) == colour(kScrollBarGripColour)) upper.push_back(y);
        if (image.pixel(3, y) == colour(kScrollBarHighlightColour)) lower.push_back(y);
    }
    EXPECT_EQ(upper, (std::vector<int>{60, 66}));
    EXPECT_EQ(lower, (std::vector<int>{49, 61, 67})) << "the top highlight, then the lower grip lines";
    EXPECT_EQ(spanOf(image, 60, colour(kScrollBarGripColour)), std::make_pair(3, 13));
    snapshot(raster, "scroll_bar");
    rasterDestroy(raster);
}

// The horizontal edges are measured from the width argument. At 30 the face ends at x 28, the
// right shadow is at 27, the highlight stops at 26 and the grips at 25.
TEST_F(ScrollBarTest, DrawingTakesTheWidthItIsHandedNotTheStoredOne) {
    init(144, 30, 7, 10); // thumb at 48, 33 long
    ASSERT_EQ(bar.width, 18);
    LWRasterID raster = rasterCreate(30, 144);
    EXPECT_EQ(scrollBarDraw(nullptr, raster, &bar, 1, 129, 64, 30, 144), 1);
    const emu::Raster &image = pixels(raster);
    EXPECT_EQ(spanOf(image, 60, colour(kScrollBarThumbFaceColour)).first, 0);
    EXPECT_EQ(image.pixel(29, 60), colour(kScrollBarTrackColour)) << "the face is w - 1 = 29 wide";
    EXPECT_EQ(spanOf(image, 49, colour(kScrollBarHighlightColour)), std::make_pair(1, 26)) << "up to w - 4";
    EXPECT_EQ(columnSpanOf(image, 27, colour(kScrollBarShadowColour)), std::make_pair(49, 78)) << "at w - 3";
    EXPECT_EQ(spanOf(image, 60, colour(kScrollBarGripColour)), std::make_pair(3, 25)) << "up to w - 5";

    // The stored width does not enter the drawing at all.
    LWRasterID other = rasterCreate(30, 144);
    // Any use of the stored 5 would show as a pixel that differs from the first raster.
    bar.width = 5;
    scrollBarDraw(nullptr, other, &bar, 1, 129, 64, 30, 144);
    int differing = 0;
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 30; ++x) differing += !(pixels(other).pixel(x, y) == image.pixel(x, y));
    EXPECT_EQ(differing, 0);
    rasterDestroy(other);
    rasterDestroy(raster);
}

// Grip pairs are 6 pixels apart and centred in the thumb. Two pairs start at (thumbSize - 8) >> 1
// and four at (thumbSize - 24) >> 1, so the first line jumps from 15 to 8 between sizes 39 and 40.
TEST_F(ScrollBarTest, GripPairsChangeFromTwoToFourAtForty) {
    struct Case {
        int thumbSize;
        std::vector<int> upperLines;
    } cases[] = {
        {39, {20 + 15, 20 + 21}},                  // (39 - 8) >> 1 = 15
        {40, {20 + 8, 20 + 14, 20 + 20, 20 + 26}}, // (40 - 24) >> 1 = 8
        {24, {20 + 8, 20 + 14}},
    };
    // One raster serves the three cases, so drawing must repaint the track: a line left at 35 by
    // the first case would turn up in the second.
    LWRasterID raster = rasterCreate(18, 144);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.thumbSize);
        // The thumb is set by hand at 20 and RM_INIT is not sent, as that would replace its size
        // with the 33 that 30 rows and 7 visible give.
        bar = ScrollBar{18, 144, 20, c.thumbSize, 30, 7, 0, 0, 0, &listRegion};
        scrollBarDraw(nullptr, raster, &bar, 1, 0, 0, 18, 144);
        std::vector<int> upper;
        for (int y = 0; y < 144; ++y)
            if (pixels(raster).pixel(3, y) == colour(kScrollBarGripColour)) upper.push_back(y);
        EXPECT_EQ(upper, c.upperLines);
    }
    rasterDestroy(raster);
}

// The tab list and its bar as the editor wires them.
struct Tabs {
    int count = 30;
};
// Reads the count at the time of the call, so changing Tabs::count takes effect at the list's next
// query.
int tabCount(void *userData) { return static_cast<Tabs *>(userData)->count; }

TEST_F(ScrollBarTest, DraggingPastTheEndSetsTheFirstRowThatTheListThenLimits) {
    emu::Panel panel;
    RegionSet *set = buildRegionSet(editorRegionTable, emu::panelID(&panel), nullptr);
    Tabs tabs;
    RowList tabList;
    ScrollBar tabScroll, itemScroll;
    CheckList itemList; // empty
    wireEditorRegions(set, displayTextHeight(), &tabList, &tabScroll, &itemList, &itemScroll);
    // The row source has to be in place before startRegionSet(), since the thumb size checked
    // straight afterwards depends on the 30 rows.
    tabList.getCount = tabCount;
    tabList.userData = &tabs;
    startRegionSet(set);
    ASSERT_EQ(tabScroll.thumbSize, 33);
    ASSERT_EQ(tabScroll.thumbPos, 0);

    dispatchMouse(set, MOUSE_HELD, 129 + 8, 64 + 10); // grab the thumb 10 pixels down
    EXPECT_EQ(tabScroll.dragMode, SCROLL_THUMB);
    // The grab offset is 10, so y 140 asks for position 130, beyond the limit of 144 - 33 = 111.
    // The bar derives the row from the unlimited 130 and limits just the thumb; the list then
    // holds its own first row to 30 - 7 = 23, so the two differ until the next refresh.
    dispatchMouse(set, MOUSE_HELD, 129 + 8, 64 + 140); // thumb to 130, 19 past its last place
    EXPECT_EQ(tabScroll.top, 27) << "30 / 144 x 130 = 27.08";
    EXPECT_EQ(tabList.top, 23) << "the list draws its last full page";
    EXPECT_EQ(tabScroll.thumbPos, 111);
    // The raster uses the region's own coordinates, while the framebuffer check below adds the
    // region's panel position, 129 and 64.
    EXPECT_EQ(pixels(set->rasters[1]).pixel(5, 111), colour(kScrollBarThumbFaceColour));
    EXPECT_EQ(panel.framebuffer.pixel(129 + 5, 64 + 111), colour(kScrollBarThumbFaceColour))
        << "both regions were presented";
    // Without MOUSE_HELD the event counts as the release and ends the drag.
    dispatchMouse(set, 0, 129 + 8, 64 + 140);
    EXPECT_EQ(tabScroll.dragMode, SCROLL_IDLE);

    // The next refresh reads the limited first row back, and redraws both
    // the bar and its list.
    tabs.count = 31;
    // Index 1 is the tab list's bar and index 0 the list. The message goes to the bar, which
    // passes it on, so one call updates both.
    sendRegionMessage(set, 1, RM_REFRESH, nullptr);
    EXPECT_EQ(tabScroll.top, 23);
    EXPECT_EQ(tabScroll.count, 31);
    EXPECT_EQ(tabScroll.thumbPos, 106) << "144 / 31 x 23 = 106.8";
    EXPECT_EQ(tabList.count, 31) << "the list was drawn";
    EXPECT_EQ(set->regions[0].dirty, 0);
    EXPECT_EQ(set->regions[1].dirty, 0);
    // Row 106 was track while the thumb stood at 111, so face colour here shows that the bar was
    // presented again.
    EXPECT_EQ(panel.framebuffer.pixel(129 + 5, 64 + 106), colour(kScrollBarThumbFaceColour));
    destroyRegionSet(set);
}

// A row of 200 pixels does not fit in a list 144 high, so the real list reports no visible rows.
// The bar must then take the same path as when everything fits, although there are 30 rows.
TEST_F(ScrollBarTest, ATextHeightTallerThanTheListLeavesTheBarFullAndInert) {
    screen.setTextHeight(200);
    RowList list;
    initRowList(&list, 0, displayTextHeight(), 144);
    ASSERT_LE(list.visibleRows, 0);
    Tabs tabs;
    list.getCount = tabCount;
    list.userData = &tabs;
    Region region = editorRegion(REGION_TAB_LIST, &list);
    bar = ScrollBar{18, 144, 0, 144, 0, 0, 0, 0, 0, &region};
    scrollBarMessage(&barRegion, RM_INIT, nullptr);
    EXPECT_EQ(bar.thumbSize, 144);
    EXPECT_EQ(bar.thumbPos, 0);
    EXPECT_EQ(mouse(0, 100), 0);
    EXPECT_EQ(bar.dragMode, SCROLL_IDLE);
    EXPECT_EQ(barRegion.dirty, 0);
}

} // namespace
