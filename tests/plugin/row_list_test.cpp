// The row list: presses, drag reordering, its messages, and the pixels it
// draws, with a data source of numbered rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/font.h"
#include "widget_test_support.h"
#include "widgets/pixel_icons.h"
#include "widgets/row_list.h"

namespace {

// Data source handed to the list as userData. The callbacks record and answer but reorder nothing,
// so a reported move leaves names as they were. count is separate from the 40 names, which lets a
// test change the number of rows alone.
struct Rows {
    int count = 10;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> moves;
    std::vector<int> selects;
    std::vector<std::pair<int, int>> iconClicks;
    std::vector<std::string> order; // callbacks in the order they came
    int selectResult = 0;
    std::set<std::pair<int, int>> checked;
};

int rowCount(void *userData) { return static_cast<Rows *>(userData)->count; }
const char *rowText(void *userData, int row) {
    auto *rows = static_cast<Rows *>(userData);
    return row >= 0 && row < static_cast<int>(rows->names.size()) ? rows->names[row].c_str() : "";
}
int rowSelected(void *userData, int row, int) {
    auto *rows = static_cast<Rows *>(userData);
    rows->selects.push_back(row);
    rows->order.push_back("select");
    return rows->selectResult;
}
void iconClicked(void *userData, int row, int column) {
    auto *rows = static_cast<Rows *>(userData);
    rows->iconClicks.push_back({row, column});
    rows->order.push_back("icon");
}
int rowMoved(void *userData, int from, int to) {
    static_cast<Rows *>(userData)->moves.push_back({from, to});
    return 0;
}
int rowChecked(void *userData, int row, int column) {
    return static_cast<Rows *>(userData)->checked.count({row, column}) != 0;
}

struct RowListTest : WidgetTest {
    Rows rows;
    RowList list{};
    Region region = editorRegion(REGION_TAB_LIST, &list);
    LWRasterID raster = nullptr;

    void SetUp() override {
        WidgetTest::SetUp();
        for (int i = 0; i < 40; ++i) rows.names.push_back("Tab " + std::to_string(i));
        initRowList(&list, 0, displayTextHeight(), 144);
        list.getCount = rowCount;
        list.getText = rowText;
        list.onSelect = rowSelected;
        list.onMove = rowMoved;
        list.userData = &rows;
        raster = rasterCreate(120, 144);
        draw(); // as the start-up does: the count is known from here on
    }
    void TearDown() override {
        rasterDestroy(raster);
        WidgetTest::TearDown();
    }
    // 6, 64 is the region's place on the panel. It does not shift the pixels in the raster: the
    // drag marker test draws once with 0, 0 and expects the same picture.
    void draw() { EXPECT_EQ(rowListDraw(nullptr, raster, &list, 0, 6, 64, 120, 144), 1); }
    int mouse(int pressCount, int x, int y) {
        PressState press{pressCount, 0, 0, 0};
        return rowListMouse(nullptr, &region, MOUSE_HELD, x, y, &press);
    }
    int message(int code, int value) { return rowListMessage(&region, code, &value); }
    // -99 is none of the expected answers, so a getter that leaves the value untouched fails its
    // check.
    int get(int code) {
        int value = -99;
        rowListMessage(&region, code, &value);
        return value;
    }
};

TEST_F(RowListTest, RowsAreTextHeightPlusFourWithSevenUnderTheHeader) {
    EXPECT_EQ(list.textHeight, 14);
    EXPECT_EQ(list.rowHeight, 18);
    // 144 pixels hold eight bands of 18, and the header takes one.
    EXPECT_EQ(list.visibleRows, 7);
    EXPECT_EQ(get(RM_GET_VISIBLE_ROWS), 7);
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.selection, -1);
    EXPECT_EQ(list.dragRow, -1);
}

// Expected state after one event. dirty tells whether this very step set it, as play clears it
// first, while moves holds the calls since the start of the test.
struct PressStep {
    const char *what;
    int pressCount, y;
    int selection, dragRow, dirty;
    std::vector<std::pair<int, int>> moves; // onMove calls so far
};

// The list's state carries over from step to step. A negative pressCount stands for the end of the
// drag, which reaches the list as a message and not as a mouse event. The mouse result is 0
// because onSelect answers 0 here.
void play(RowListTest &test, const std::vector<PressStep> &steps) {
    for (const PressStep &step : steps) {
        SCOPED_TRACE(step.what);
        test.region.dirty = 0;
        if (step.pressCount < 0) {
            rowListMessage(&test.region, RM_END_DRAG, nullptr);
        } else {
            EXPECT_EQ(test.mouse(step.pressCount, 30, step.y), 0);
        }
        EXPECT_EQ(test.list.selection, step.selection);
        EXPECT_EQ(test.list.dragRow, step.dragRow);
        EXPECT_EQ(test.region.dirty, step.dirty);
        EXPECT_EQ(test.rows.moves, step.moves);
    }
}

constexpr int kRelease = -1;

// The row is top + (y - 18) / 18 in whole numbers: y 143 gives 125 / 18 = 6, and top 3 with y 60
// gives 3 + 2 = 5. Ten cases leave seven entries in selects, because the two header presses and
// the one past the last row do not call onSelect.
TEST_F(RowListTest, APressSelectsTheRowUnderThePointer) {
    struct Case {
        int top, y, selection;
    } cases[] = {
        {0, 0, -1},  {0, 17, -1}, {0, 18, 0}, {0, 35, 0}, {0, 36, 1},
        {0, 143, 6}, {3, 18, 3},  {3, 60, 5}, {8, 18, 8}, {8, 54, -1}, // row 10 is past the last row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << ", y " << c.y);
        list.selection = -1;
        list.top = c.top;
        region.dirty = 0;
        EXPECT_EQ(mouse(0, 30, c.y), 0);
        EXPECT_EQ(list.selection, c.selection);
        EXPECT_EQ(region.dirty, 1) << "every first event redraws the list";
        EXPECT_EQ(list.dragRow, -1);
    }
    EXPECT_EQ(rows.selects, (std::vector<int>{0, 0, 1, 6, 3, 5, 8}));
}

// The first held event sets dragRow, without a move or a redraw as long as the pointer is still on
// the selected row. A change of row then moves the selected row to the target in one call and
// selects it there, which is why the second move starts from 5. At y 216 the row would be 11 of
// ten, and nothing changes.
TEST_F(RowListTest, DraggingMovesTheSelectedRowOncePerChangeOfTheRowUnderThePointer) {
    play(*this, {
                    {"press on row 2", 0, 18 * 3 + 5, 2, -1, 1, {}},
                    {"still on row 2", 1, 18 * 3 + 9, 2, 2, 0, {}},
                    {"onto row 5, skipping 3 and 4", 2, 18 * 6 + 5, 5, 5, 1, {{2, 5}}},
                    {"within row 5", 3, 18 * 6 + 17, 5, 5, 0, {{2, 5}}},
                    {"back onto row 4", 4, 18 * 5 + 1, 4, 4, 1, {{2, 5}, {5, 4}}},
                    {"below the last row", 5, 18 * 12, 4, 4, 0, {{2, 5}, {5, 4}}},
                    {"release", kRelease, 0, 4, -1, 1, {{2, 5}, {5, 4}}},
                    {"a second release changes nothing", kRelease, 0, 4, -1, 0, {{2, 5}, {5, 4}}},
                });
}

// From y 0 upwards the target is top - 1 + y / 18, with the division rounding toward zero: 0 and
// -1 give 2, -19 gives 1 and -40 gives 0. At -100 it would be -3 and is held at 0.
TEST_F(RowListTest, DraggingAboveTheListTargetsTheRowsAboveTheTopDownToRowZero) {
    list.top = 3;
    play(*this, {
                    {"press on the first shown row", 0, 20, 3, -1, 1, {}},
                    {"inside the header band: still the top row", 1, 5, 3, 3, 0, {}},
                    {"y 0: top - 1", 2, 0, 2, 2, 1, {{3, 2}}},
                    {"y -1: still top - 1", 3, -1, 2, 2, 0, {{3, 2}}},
                    {"y -19: top - 2", 4, -19, 1, 1, 1, {{3, 2}, {2, 1}}},
                    {"y -40: row 0", 5, -40, 0, 0, 1, {{3, 2}, {2, 1}, {1, 0}}},
                    {"further up: never below row 0", 6, -100, 0, 0, 0, {{3, 2}, {2, 1}, {1, 0}}},
                });
}

// A header press keeps the selection, but a drag can still start from it and then moves the
// selected row. With nothing selected onMove gets -1 as its source, so a data source has to be
// ready for that value.
TEST_F(RowListTest, AHeaderPressDragsTheSelectedRowOrNone) {
    play(*this, {
                    {"press on the header, nothing selected", 0, 5, -1, -1, 1, {}},
                    {"into row 2: the source is -1", 1, 18 * 3 + 2, 2, 2, 1, {{-1, 2}}},
                    {"release", kRelease, 0, 2, -1, 1, {{-1, 2}}},
                    {"press on the header again", 0, 5, 2, -1, 1, {{-1, 2}}},
                    {"into row 0: the selected row moves", 1, 18 + 2, 0, 0, 1, {{-1, 2}, {2, 0}}},
                });
    EXPECT_TRUE(rows.selects.empty());
}

TEST_F(RowListTest, WithoutOnMoveOrWithOneRowThereIsNoDrag) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "no onMove" : "one row");
        list.onMove = variant == 0 ? nullptr : rowMoved;
        rows.count = variant == 0 ? 10 : 1;
        // Passes the changed rows.count on to the list before the press.
        draw();
        mouse(0, 30, 20);
        region.dirty = 0;
        EXPECT_EQ(mouse(1, 30, 18 * 5), 0);
        EXPECT_EQ(list.dragRow, -1);
        EXPECT_EQ(list.selection, 0);
        EXPECT_EQ(region.dirty, 0);
    }
    EXPECT_TRUE(rows.moves.empty());
}

// Icon columns are 16 wide, so x / 16 is the column: 5 gives 0, 16 and 31 give 1, and 32 lies past
// the two columns. y 37 is in row 1. onSelect is called before onIconClick, and also when no icon
// is hit.
TEST_F(RowListTest, SelectAndIconCallbacks) {
    list.iconColumns = 2;
    list.onIconClick = iconClicked;
    rows.selectResult = 1;
    struct Case {
        int x;
        std::vector<std::pair<int, int>> iconClicks;
    } cases[] = {{5, {{1, 0}}}, {16, {{1, 1}}}, {31, {{1, 1}}}, {32, {}}, {100, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        rows.iconClicks.clear();
        rows.order.clear();
        EXPECT_EQ(mouse(0, c.x, 18 * 2 + 1), 1) << "onSelect's result is the handler's";
        EXPECT_EQ(rows.iconClicks, c.iconClicks);
        EXPECT_EQ(rows.order.front(), "select");
    }
    EXPECT_EQ(mouse(0, 5, 5), 0) << "a header press calls nothing";
}

TEST_F(RowListTest, Messages) {
    EXPECT_EQ(message(RM_SET_TOP, 5), 1);
    EXPECT_EQ(get(RM_GET_TOP), 5);
    EXPECT_EQ(message(RM_SET_SELECTION, 12), 1) << "stored unchecked";
    EXPECT_EQ(get(RM_GET_SELECTION), 12);
    rows.count = 4;
    EXPECT_EQ(get(RM_GET_COUNT), 4);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(rowListMessage(&region, RM_REFRESH, nullptr), 1);
    EXPECT_EQ(rowListMessage(&region, RM_END_DRAG, nullptr), 0);
    region.dirty = 0;
    EXPECT_EQ(rowListMessage(&region, RM_INIT, nullptr), 0);
    EXPECT_EQ(message(RM_GET_CHECKS, 0), 0);
    EXPECT_EQ(region.dirty, 0);
    list.getCount = nullptr;
    EXPECT_EQ(get(RM_GET_COUNT), 0);
}

// The largest first row is count - 7, but at least 0: 8 rows give 1, 30 rows give 23 and 3 rows
// give 0. The message stores its value unchanged and the draw corrects it, so between the two
// list.top may be negative or too large.
TEST_F(RowListTest, DrawingBringsTheFirstRowBackSoThatTheLastPageIsFull) {
    struct Case {
        int count, setTop, topAfter;
    } cases[] = {{8, 5, 1}, {3, 5, 0}, {30, 5, 5}, {30, 29, 23}, {30, -4, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows, RM_SET_TOP " << c.setTop);
        rows.count = c.count;
        message(RM_SET_TOP, c.setTop);
        EXPECT_EQ(list.top, c.setTop);
        draw();
        EXPECT_EQ(list.top, c.topAfter);
    }
}

TEST_F(RowListTest, DrawsHeaderRowsSelectionTextAndBorder) {
    list.selection = 1;
    draw();
    const emu::Raster &image = pixels(raster);
    // Border all round.
    EXPECT_EQ(columnSpanOf(image, 0, colour(kListBorderColour)), std::make_pair(0, 143));
    EXPECT_EQ(spanOf(image, 143, colour(kListBorderColour)), std::make_pair(0, 119));
    EXPECT_EQ(spanOf(image, 0, colour(kListBorderColour)), std::make_pair(0, 119));
    // Header band y 1..17, the line under it at y 18.
    EXPECT_EQ(columnSpanOf(image, 110, colour(kRowListHeaderColour)), std::make_pair(1, 17));
    EXPECT_EQ(spanOf(image, 18, colour(kListHeaderLineColour)), std::make_pair(1, 118));
    // The selected row's band covers its whole row, y 36..53; lines under rows.
    EXPECT_EQ(columnSpanOf(image, 110, colour(kRowListSelectionColour)), std::make_pair(36, 53));
    // Row 1 starts at 18 * 2 = 36 and the next row at 54. By the same step the line under row 0
    // falls on y 36, where the selection band hides it.
    EXPECT_EQ(spanOf(image, 54, colour(kRowListLineColour)), std::make_pair(1, 118));
    EXPECT_EQ(image.pixel(110, 35), colour(kListBackgroundColour));
    // Row i's text starts at x 2, y 18 (i + 1) + 2: exactly the font's pixels
    // differ from the band.
    for (int i : {0, 1, 6}) {
        SCOPED_TRACE(i);
        std::set<std::pair<int, int>> ink;
        screen.font().render(rows.names[i], 2, 18 * (i + 1) + 2, [&](int x, int y, uint8_t) { ink.insert({x, y}); });
        ASSERT_FALSE(ink.empty());
        emu::Rgb band = colour(i == 1 ? kRowListSelectionColour : kListBackgroundColour);
        // Starts one pixel below the row's top to leave out the separator line, and stops before
        // 143 so that row 6 does not run into the border.
        for (int y = 18 * (i + 1) + 1; y < std::min(18 * (i + 2), 143); ++y)
            for (int x = 1; x < 119; ++x) EXPECT_EQ(image.pixel(x, y) == band, ink.count({x, y}) == 0) << x << "," << y;
    }
    snapshot(raster, "row_list");
}

TEST_F(RowListTest, CheckedIconColumnsShowTheCheckMark) {
    list.iconColumns = 1;
    list.isChecked = rowChecked;
    rows.checked = {{0, 0}};
    draw();
    const emu::Raster &image = pixels(raster);
    const PixelIcon &icon = pixelIcons[ICON_CHECK];
    ASSERT_EQ(icon.width, 16);
    // Pairs are column, row within the icon. The comparison below goes both ways: a stray pixel in
    // the text colour fails just as a missing one does.
    const std::set<std::pair<int, int>> shape = {{12, 3}, {11, 4}, {12, 4}, {10, 5}, {11, 5}, {3, 6}, {4, 6}, {9, 6},
                                                 {10, 6}, {3, 7},  {4, 7},  {5, 7},  {8, 7},  {9, 7}, {4, 8}, {5, 8},
                                                 {6, 8},  {7, 8},  {8, 8},  {5, 9},  {6, 9},  {7, 9}, {6, 10}};
    // Row 0's icon sits at (0, textY = 20); x 0 is the border and x 16 the
    // icon column's line.
    for (int r = 0; r < 16; ++r)
        for (int c = 1; c < 16; ++c)
            EXPECT_EQ(image.pixel(c, 20 + r) == colour(kRowListTextColour), shape.count({c, r}) != 0) << c << "," << r;
    EXPECT_EQ(columnSpanOf(image, 16, colour(kRowListLineColour)), std::make_pair(1, 142));
    for (int r = 0; r < 16; ++r)
        for (int c = 1; c < 16; ++c)
            EXPECT_NE(image.pixel(c, 38 + r), colour(kRowListTextColour)) << "row 1 is not checked";
}

// yT is 18 * (2 + 1) = 54 and the lower bar is centred 18 further down at 72; both are three
// pixels thick. The triangles are 16 wide from x 52, so their tips are at x 59 and 60, on y 54 - 8
// = 46 and 71 + 8 = 79. The pair -1, -1 stands for no pixel of that colour.
TEST_F(RowListTest, DragMarkersFrameTheDraggedRowAndAreClippedOutsideTheRaster) {
    list.dragRow = 2; // yT = 54
    draw();
    const emu::Raster &image = pixels(raster);
    for (int y : {53, 54, 55, 71, 72, 73})
        EXPECT_EQ(spanOf(image, y, colour(kRowListDragMarkerColour)), std::make_pair(0, 119)) << y;
    // Triangles at xM = 52: the upward one's tip 8 rows above, the downward
    // one from the lower bar down, its tip 8 rows below the bar's top.
    EXPECT_EQ(spanOf(image, 46, colour(kRowListDragMarkerColour)), std::make_pair(59, 60));
    EXPECT_EQ(spanOf(image, 52, colour(kRowListDragMarkerColour)), std::make_pair(53, 66));
    EXPECT_EQ(spanOf(image, 74, colour(kRowListDragMarkerColour)), std::make_pair(54, 65));
    EXPECT_EQ(spanOf(image, 79, colour(kRowListDragMarkerColour)), std::make_pair(59, 60));
    EXPECT_EQ(spanOf(image, 80, colour(kRowListDragMarkerColour)), std::make_pair(-1, -1));
    snapshot(raster, "row_list_drag");

    // Scrolled out of the window: the markers would lie below the raster.
    LWRasterID plain = rasterCreate(120, 144);
    // The picture without markers, to compare with. By the same formula row 9 has yT 180 and row
    // 20 has 378, both below the raster's 144 lines, while -1000000 lies far above it.
    list.dragRow = -1;
    rowListDraw(nullptr, plain, &list, 0, 0, 0, 120, 144);
    for (int dragRow : {20, 9, -1000000}) {
        SCOPED_TRACE(dragRow);
        list.dragRow = dragRow;
        draw();
        int differing = 0;
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 120; ++x) differing += !(pixels(plain).pixel(x, y) == image.pixel(x, y));
        EXPECT_EQ(differing, 0);
    }
    // Half out at the top: the row above the window.
    list.top = 3;
    list.dragRow = 2; // yT = 0
    draw();
    EXPECT_EQ(spanOf(image, 0, colour(kRowListDragMarkerColour)), std::make_pair(0, 119));
    EXPECT_EQ(spanOf(image, 1, colour(kRowListDragMarkerColour)), std::make_pair(0, 119));
    EXPECT_EQ(spanOf(image, 2, colour(kRowListDragMarkerColour)), std::make_pair(-1, -1));
    rasterDestroy(plain);
}

TEST_F(RowListTest, AnEmptyListDrawsOnlyBackgroundHeaderLineAndBorder) {
    rows.count = 0;
    // With a count of 0 this names no row, so no selection band may appear for it.
    list.selection = 0;
    draw();
    const emu::Raster &image = pixels(raster);
    for (int y = 19; y < 143; ++y)
        EXPECT_EQ(spanOf(image, y, colour(kListBackgroundColour)), std::make_pair(1, 118)) << y;
}

} // namespace
