// The check list: column widths, presses with and without modifier keys,
// header presses, the reset of the check states when the rows change, and its
// pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ui/font.h"
#include "widget_test_support.h"
#include "widgets/check_list.h"
#include "widgets/pixel_icons.h"

namespace {

// One call of the click callback, with its arguments as received: x counts from the column's left
// edge, and `checks` is kept only to compare the pointer.
struct Click {
    int row, column, x, y, columnWidth, rowHeight;
    SlotList *checks;
};

// The userData behind all the callbacks. `count` is separate from the number of names, so a test
// can change how many rows there are without touching the texts.
struct Items {
    int count = 10;
    std::vector<std::string> names;
    std::vector<Click> clicks;
    int clickResult = 0;
};

int itemCount(void *userData) { return static_cast<Items *>(userData)->count; }
// A row past the names gets "?", so a count larger than the list of names is still drawable.
const char *itemText(void *userData, int row, int) {
    auto *items = static_cast<Items *>(userData);
    return row >= 0 && row < static_cast<int>(items->names.size()) ? items->names[row].c_str() : "?";
}
int itemClicked(void *userData, int row, int column, int x, int y, int columnWidth, int rowHeight, SlotList *checks) {
    auto *items = static_cast<Items *>(userData);
    items->clicks.push_back({row, column, x, y, columnWidth, rowHeight, checks});
    return items->clickResult;
}
// The header stand-in draws in an ink of its own, as the editor's header does.
constexpr int kHeaderInk = 4139;
int itemHeader(void *, int x, int y, int, int, int, LWRasterID raster) {
    drawPixelIcon(raster, x + 1, y + 1, ICON_CHECK, kHeaderInk);
    rasterText(raster, "Item Name", kHeaderInk, x + 20, y + 2);
    return 0;
}

// A row's number is its position in the list and its payload is the check state, where any nonzero
// value counts as checked.
std::set<int> checkedRows(const SlotList *checks) {
    std::set<int> rows;
    int position = 0;
    for (uintptr_t payload : payloads(checks)) {
        if (payload != 0) rows.insert(position);
        ++position;
    }
    return rows;
}

struct CheckListTest : WidgetTest {
    Items items;
    CheckList list{};
    Region region = editorRegion(REGION_ITEM_LIST, &list);
    LWRasterID raster = nullptr;

    void SetUp() override {
        WidgetTest::SetUp();
        for (int i = 0; i < 40; ++i) items.names.push_back("Item " + std::to_string(i));
        // A negative spec is a percentage, so this is one column over the full 420 pixels.
        const int specs[] = {-100};
        ASSERT_EQ(createCheckList(1, specs, 420, 240, &list), &list);
        list.getCount = itemCount;
        list.getCellText = itemText;
        list.onCellClick = itemClicked;
        list.userData = &items;
        raster = rasterCreate(420, 240);
        // The checks have to be sized here, after the callbacks are set: the reset asks getCount
        // for the number of rows, and drawing never adjusts the check states.
        resetChecks();
        draw();
    }
    void TearDown() override {
        destroyCheckList(&list);
        rasterDestroy(raster);
        WidgetTest::TearDown();
    }
    // The 4 and 248 do not move the picture: the pixel tests find it starting at the raster's own
    // top left corner.
    void draw() { EXPECT_EQ(checkListDraw(nullptr, raster, &list, 2, 4, 248, 420, 240), 1); }
    // What the owner of the rows sends whenever they change.
    int resetChecks() { return checkListMessage(&region, RM_RESET_CHECKS, nullptr); }
    // Aims at the middle of a row. The header takes the first 18 pixels, hence the + 1: with top
    // at 0, row 4 is pressed at y = 18 * 5 + 9 = 99. A row scrolled above the top would land on
    // the header or over it.
    int press(int row, ModifierKeys keys = {}, int x = 30) { return mouseAt(x, 18 * (row - list.top + 1) + 9, keys); }
    // A pressCount of 0 stands for the first event of a press, the only one the list acts on.
    int mouseAt(int x, int y, ModifierKeys keys = {}, int pressCount = 0) {
        PressState state{pressCount, keys.ctrl, keys.alt, keys.shift};
        return checkListMouse(nullptr, &region, MOUSE_HELD, x, y, &state);
    }
};

TEST_F(CheckListTest, CreationSizesRowsColumnsAndChecks) {
    EXPECT_EQ(list.columnCount, 1);
    EXPECT_EQ(list.textHeight, 14);
    EXPECT_EQ(list.rowHeight, 18);
    // 240 / 18 gives 13 whole strips, and the header takes one of them.
    EXPECT_EQ(list.visibleRows, 12);
    EXPECT_EQ(list.columnWidths[0], 420);
    EXPECT_EQ(list.selection, -1);
    EXPECT_EQ(list.top, 0);
    ASSERT_NE(list.checks, nullptr);
    EXPECT_EQ(list.checks->growth, 5);
    EXPECT_EQ(pixels(list.rowRaster).width(), 420);
    EXPECT_EQ(pixels(list.rowRaster).height(), 18);

    // Fixed widths are taken off first and the percentages share what is left, cut to whole
    // pixels. For {-30, 50} that is 30% of 420 - 50 = 370, so 111; for {-33} it is 138.6, so 138.
    // A fixed width larger than the list stays as it is and leaves 0 for the percentage, never a
    // negative width.
    struct Case {
        std::vector<int> specs;
        std::vector<int> widths;
    } cases[] = {
        {{-100}, {420}},        {{100, -100}, {100, 320}}, {{-50, -50}, {210, 210}},
        {{-30, 50}, {111, 50}}, {{500, -100}, {500, 0}},   {{-33}, {138}},
    };
    for (const Case &c : cases) {
        CheckList other{};
        createCheckList(static_cast<int>(c.specs.size()), c.specs.data(), 420, 240, &other);
        EXPECT_EQ(std::vector<int>(other.columnWidths, other.columnWidths + other.columnCount), c.widths);
        destroyCheckList(&other);
    }
    // Given no list to fill, creation allocates one, and null specs mean no columns. Destroying
    // releases what the list holds but not the list itself, hence the delete after it.
    CheckList *allocated = createCheckList(1, nullptr, 420, 240, nullptr);
    EXPECT_EQ(allocated->columnCount, 0);
    destroyCheckList(allocated);
    delete allocated;
}

// One press and the whole set of rows checked after it. Steps build on each other, so a step's
// expected set depends on those before it.
struct PressStep {
    const char *what;
    int row;
    ModifierKeys keys;
    std::set<int> checked;
};

// Plays the presses in order on the fixture's list. Each must select its row, mark the region
// dirty and call the callback exactly once. The dirty flag is cleared before each step, as it
// would otherwise still be set from the last one.
void play(CheckListTest &test, const std::vector<PressStep> &steps) {
    for (const PressStep &step : steps) {
        SCOPED_TRACE(step.what);
        size_t clicks = test.items.clicks.size();
        test.region.dirty = 0;
        EXPECT_EQ(test.press(step.row, step.keys), 0);
        EXPECT_EQ(test.list.selection, step.row);
        EXPECT_EQ(checkedRows(test.list.checks), step.checked);
        EXPECT_EQ(test.region.dirty, 1);
        ASSERT_EQ(test.items.clicks.size(), clicks + 1);
        const Click &click = test.items.clicks.back();
        EXPECT_EQ(click.row, step.row);
        EXPECT_EQ(click.column, 0);
        EXPECT_EQ(click.x, 30);
        EXPECT_EQ(click.columnWidth, 420);
        EXPECT_EQ(click.rowHeight, 18);
        EXPECT_EQ(click.checks, test.list.checks);
    }
}

constexpr ModifierKeys kPlain{0, 0, 0}, kCtrl{1, 0, 0}, kAlt{0, 1, 0}, kShift{0, 0, 1};

TEST_F(CheckListTest, PressesSetCheckStatesByTheModifierKeys) {
    // A ctrl press sets the range between the pressed row and the lowest checked row, and clears
    // everything outside it. On row 7 with 4 checked that is 4 to 7; on row 1 it is then 1 to 4,
    // so 5 to 7 are lost. On row 9 the lowest is 1, which fills 1 to 9 and takes in the gap at 5.
    // Alt turns over a single row and leaves the others alone.
    play(*this, {
                    {"plain press on row 4", 4, kPlain, {4}},
                    {"ctrl on row 7", 7, kCtrl, {4, 5, 6, 7}},
                    {"ctrl on row 1: from 1 to the lowest checked", 1, kCtrl, {1, 2, 3, 4}},
                    {"alt on row 6 checks it", 6, kAlt, {1, 2, 3, 4, 6}},
                    {"alt on row 6 again unchecks it", 6, kAlt, {1, 2, 3, 4}},
                    {"ctrl wins over alt", 9, ModifierKeys{1, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                    {"shift is a plain press", 2, kShift, {2}},
                    {"plain press on the last row", 9, kPlain, {9}},
                });
}

TEST_F(CheckListTest, CtrlPressWithNothingCheckedStartsFromRowZero) {
    play(*this, {{"ctrl on row 3", 3, kCtrl, {0, 1, 2, 3}}});
}

TEST_F(CheckListTest, OnlyTheFirstEventOfAPressActs) {
    press(4);
    region.dirty = 0;
    // y = 144 falls on row 7, where a ctrl press that acted would have checked 4 to 7.
    EXPECT_EQ(mouseAt(30, 18 * 8, kCtrl, 1), 0);
    EXPECT_EQ(checkedRows(list.checks), std::set<int>{4});
    EXPECT_EQ(region.dirty, 0);
    EXPECT_EQ(items.clicks.size(), 1u);
}

TEST_F(CheckListTest, HeaderPressesReportRowMinusOneAndChangeNothing) {
    press(4);
    // Not the default 0, so the handler's return value can be told from a fixed one.
    items.clickResult = 1;
    struct Case {
        int x, y;
    } cases[] = {{30, 5}, {30, 17}, {400, -20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        region.dirty = 0;
        EXPECT_EQ(mouseAt(c.x, c.y, kCtrl), 1) << "the callback's result is the handler's";
        const Click &click = items.clicks.back();
        EXPECT_EQ(click.row, -1);
        EXPECT_EQ(click.column, 0);
        EXPECT_EQ(click.x, c.x);
        EXPECT_EQ(click.y, c.y);
        EXPECT_EQ(list.selection, 4);
        EXPECT_EQ(checkedRows(list.checks), std::set<int>{4});
        EXPECT_EQ(region.dirty, 1);
    }
}

TEST_F(CheckListTest, ColumnsAreFoundByTheRunningSumOfWidths) {
    CheckList wide{};
    const int specs[] = {100, 200};
    createCheckList(2, specs, 420, 240, &wide);
    wide.onCellClick = itemClicked;
    wide.userData = &items;
    Region other = editorRegion(REGION_ITEM_LIST, &wide);
    // The test destroys `wide` itself at the end, so the region must not do it as well.
    other.destroyHandler = nullptr;
    struct Case {
        int x, column, localX, width;
    } cases[] = {{0, 0, 0, 100}, {99, 0, 99, 100}, {100, 1, 0, 200}, {299, 1, 199, 200}, {350, -1, 50, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        PressState state{0, 0, 0, 0};
        // At y 5 the press is on the header, which reports its column even though `wide` has no
        // getCount.
        checkListMouse(nullptr, &other, MOUSE_HELD, c.x, 5, &state);
        EXPECT_EQ(items.clicks.back().column, c.column);
        EXPECT_EQ(items.clicks.back().x, c.localX);
        EXPECT_EQ(items.clicks.back().columnWidth, c.width);
    }
    destroyCheckList(&wide);
}

TEST_F(CheckListTest, APressBelowTheLastRowRedrawsButChangesNothing) {
    press(2);
    region.dirty = 0;
    // The rows are 0 to 9, but 12 fit on the page, so this press at y = 207 is inside the list on
    // a strip without a row.
    EXPECT_EQ(press(10), 0);
    EXPECT_EQ(list.selection, 2);
    EXPECT_EQ(checkedRows(list.checks), std::set<int>{2});
    EXPECT_EQ(region.dirty, 1);
    EXPECT_EQ(items.clicks.size(), 1u);
}

TEST_F(CheckListTest, CheckStatesAreResetWhenTheRowsChangeAndDrawingLeavesThem) {
    press(4);
    press(7, kCtrl);
    items.count = 12;
    int count = 0;
    checkListMessage(&region, RM_GET_COUNT, &count);
    EXPECT_EQ(count, 12);
    draw();
    EXPECT_EQ(checkedRows(list.checks), (std::set<int>{4, 5, 6, 7})) << "drawing never changes the check states";
    // Still the old number of rows: until the owner sends the reset, the checks may be fewer or
    // more than the rows, and drawing has to cope with that.
    EXPECT_EQ(list.checks->count, 10);
    region.dirty = 0;
    EXPECT_EQ(resetChecks(), 1);
    EXPECT_EQ(region.dirty, 1);
    EXPECT_EQ(list.count, 12);
    EXPECT_EQ(list.checks->count, 12);
    EXPECT_EQ(list.checks->capacity, 15) << "grown in steps of 5, as appending grows it";
    EXPECT_EQ(checkedRows(list.checks), std::set<int>{});
    EXPECT_EQ(payloadAt(list.checks, 11), 0u);
    EXPECT_EQ(list.selection, 7) << "the selection is the owner's to set";

    // Whatever was checked and wherever the selection stands, a reset leaves
    // one clear check per row: the rows are others now.
    struct Case {
        int count, selection;
    } cases[] = {{3, -1}, {1000, 999}, {20, 25}, {0, 2}, {10, 0}, {8, -3}};
    // The counts shrink and grow by turns on one list, so slots dropped while they were set must
    // come back clear, as when 20 rows become none and then 10.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // Checks every row first, so that any state the reset failed to clear would show.
        fillPayloads(list.checks, 1);
        items.count = c.count;
        list.selection = c.selection;
        resetChecks();
        EXPECT_EQ(list.checks->count, c.count);
        EXPECT_EQ(checkedRows(list.checks), std::set<int>{});
        // Counts by walking the list, which shows that the walk covers exactly `count` entries and
        // not the larger capacity.
        int visited = 0;
        for (uintptr_t payload : payloads(list.checks)) visited += payload == 0;
        EXPECT_EQ(visited, c.count);
    }
    // The 1000 rows of an earlier case set this; the smaller resets after it gave no room back.
    EXPECT_EQ(list.checks->capacity, 1000);
    // Appending after a reset still works as on any SlotList.
    EXPECT_EQ(append(list.checks, 1), 8);
    EXPECT_EQ(payloadAt(list.checks, 8), 1u);
    list.getCount = nullptr;
    resetChecks();
    EXPECT_EQ(list.checks->count, 0) << "no data source, no rows";
}

TEST_F(CheckListTest, DrawingAfterDeletingRowsKeepsTheLastPageFull) {
    items.count = 30;
    // With 12 rows visible the last full page of 30 starts at 30 - 12 = 18. At 20 rows drawing
    // pulls the top back to 8, and at 5 rows, fewer than a page, to 0 rather than below it.
    int top = 18;
    checkListMessage(&region, RM_SET_TOP, &top);
    draw();
    EXPECT_EQ(list.top, 18);
    items.count = 20;
    draw();
    EXPECT_EQ(list.top, 8);
    items.count = 5;
    draw();
    EXPECT_EQ(list.top, 0);
}

TEST_F(CheckListTest, Messages) {
    SlotList *checks = nullptr;
    EXPECT_EQ(checkListMessage(&region, RM_GET_CHECKS, &checks), 0);
    EXPECT_EQ(checks, list.checks);
    int value = 0;
    EXPECT_EQ(checkListMessage(&region, RM_GET_VISIBLE_ROWS, &value), 0);
    EXPECT_EQ(value, 12);
    // All 10 rows fit on the page, so drawing would put the top back to 0. The message stores the
    // 3 as given, and nothing is drawn before it is read again.
    value = 3;
    EXPECT_EQ(checkListMessage(&region, RM_SET_TOP, &value), 1);
    // Overwritten with a value the list does not hold, so the 3 read back must come from the list.
    value = -7;
    checkListMessage(&region, RM_GET_TOP, &value);
    EXPECT_EQ(value, 3);
    region.dirty = 0;
    EXPECT_EQ(checkListMessage(&region, RM_INIT, nullptr), 0);
    EXPECT_EQ(checkListMessage(&region, RM_END_DRAG, nullptr), 0);
    EXPECT_EQ(region.dirty, 0);
    EXPECT_EQ(checkListMessage(&region, RM_REFRESH, nullptr), 1);
    EXPECT_EQ(region.dirty, 1);
    list.getCount = nullptr;
    // `value` still holds 3 here: without a data source the message has to write 0, not leave the
    // variable as it was.
    checkListMessage(&region, RM_GET_COUNT, &value);
    EXPECT_EQ(value, 0);
}

TEST_F(CheckListTest, DrawsHeaderCellsRowsChecksAndBorder) {
    list.drawHeader = itemHeader;
    press(1);
    // Alt adds row 2 to the check on row 1, which gives two checked rows next to each other.
    press(2, kAlt);
    draw();
    const emu::Raster &image = pixels(raster);
    // Header cell y 1..17 in the header colour (right of its drawn content),
    // then the line under it at y 18.
    EXPECT_EQ(columnSpanOf(image, 400, colour(kCheckListHeaderColour)), std::make_pair(1, 17));
    EXPECT_EQ(spanOf(image, 18, colour(kListHeaderLineColour)), std::make_pair(1, 418));
    // Checked rows 1 and 2 (y 36..71) are banded, each closed by its bottom line.
    EXPECT_EQ(columnSpanOf(image, 400, colour(kCheckListCheckedColour)), std::make_pair(36, 70));
    // Row 1 covers y 36 to 53 and ends in its line, which lies inside the span checked above:
    // columnSpanOf gives the first and last match, not an unbroken run.
    EXPECT_EQ(image.pixel(400, 53), colour(kCheckListLineColour));
    EXPECT_EQ(image.pixel(400, 71), colour(kCheckListLineColour));
    EXPECT_EQ(image.pixel(400, 35), colour(kCheckListLineColour));
    EXPECT_EQ(image.pixel(400, 34), colour(kCheckListUncheckedColour));
    // Border.
    EXPECT_EQ(columnSpanOf(image, 419, colour(kListBorderColour)), std::make_pair(0, 239));
    EXPECT_EQ(spanOf(image, 239, colour(kListBorderColour)), std::make_pair(0, 419));
    // Cell text at 2, 2 of each cell: the font's pixels and nothing else.
    for (int i : {0, 1, 9}) {
        SCOPED_TRACE(i);
        // The pixels the font itself sets for this name at the cell's text position, gathered as
        // the reference for the comparison below.
        std::set<std::pair<int, int>> ink;
        screen.font().render(items.names[i], 2, 18 * (i + 1) + 2, [&](int x, int y, uint8_t) { ink.insert({x, y}); });
        ASSERT_FALSE(ink.empty());
        emu::Rgb band = colour(i == 1 ? kCheckListCheckedColour : kCheckListUncheckedColour);
        // Skips the row's closing line and the border at both sides. The comparison works both
        // ways: ink missing from the cell fails, and so does any pixel that is neither band nor
        // ink.
        for (int y = 18 * (i + 1) + 1; y < 18 * (i + 2) - 1; ++y)
            for (int x = 1; x < 419; ++x) EXPECT_EQ(image.pixel(x, y) == band, ink.count({x, y}) == 0) << x << "," << y;
    }
    // The header's check mark: icon 3 at (1, 1).
    EXPECT_EQ(image.pixel(1 + 12, 1 + 3), colour(kHeaderInk));
    EXPECT_EQ(image.pixel(1 + 6, 1 + 10), colour(kHeaderInk));
    // One pixel below the mark's lowest checked point the header colour is back, so an icon drawn
    // one pixel too low would fail.
    EXPECT_EQ(image.pixel(1 + 6, 1 + 11), colour(kCheckListHeaderColour));
    std::vector<std::string> shown;
    for (const emu::TextRun &run : image.texts()) shown.push_back(run.text);
    // The raster has been drawn on twice, in SetUp and here, yet each text is listed once, in
    // drawing order. There are ten rows for a page of 12, and the two empty strips add no text.
    EXPECT_EQ(shown, (std::vector<std::string>{"Item Name", "Item 0", "Item 1", "Item 2", "Item 3", "Item 4", "Item 5",
                                               "Item 6", "Item 7", "Item 8", "Item 9"}));
    snapshot(raster, "check_list");
}

TEST_F(CheckListTest, ColumnLinesSitAtTheRightEdgeOfEveryColumnButTheLast) {
    CheckList wide{};
    // The percentages halve the 320 pixels left after the first column, so the columns end at 99,
    // 259 and 419, and the last of these belongs to the border.
    const int specs[] = {100, -50, -50};
    createCheckList(3, specs, 420, 240, &wide);
    wide.getCount = itemCount;
    wide.userData = &items;
    // This list has neither getCellText nor drawHeader, and must draw without them. The ten rows
    // end at y 197, but the column lines run on to 238 through the empty part.
    checkListDraw(nullptr, raster, &wide, 2, 0, 0, 420, 240);
    for (int x : {99, 259})
        EXPECT_EQ(columnSpanOf(pixels(raster), x, colour(kCheckListLineColour)), std::make_pair(1, 238)) << x;
    EXPECT_NE(pixels(raster).pixel(418, 100), colour(kCheckListLineColour));
    destroyCheckList(&wide);
}

TEST_F(CheckListTest, DrawingSetsEveryPixelWhateverTheRasterHeld) {
    // Full pages and short ones, with and without a header, columns that end
    // before the right edge and one wider than the row raster.
    struct Case {
        const char *what;
        std::vector<int> specs;
        int count;
        bool header;
    } cases[] = {
        {"a full page under a header", {-100}, 40, true},    {"three rows under a header", {-100}, 3, true},
        {"three rows, no header", {-100}, 3, false},         {"no rows, no header", {-100}, 0, false},
        {"columns short of the edge", {100, 60}, 40, false}, {"a column wider than the list", {500}, 5, true},
    };
    // Each case is drawn over two different fills. A pixel left untouched keeps the mark, and one
    // that mixes with what was there comes out different in the two passes, which the comparison
    // of the bytes catches.
    const emu::Rgb marks[] = {{1, 2, 3}, {250, 251, 252}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CheckList other{};
        createCheckList(static_cast<int>(c.specs.size()), c.specs.data(), 420, 240, &other);
        other.getCount = itemCount;
        other.getCellText = itemText;
        other.drawHeader = c.header ? itemHeader : nullptr;
        other.userData = &items;
        items.count = c.count;
        std::vector<uint8_t> drawn[2];
        for (int m = 0; m < 2; ++m) {
            emu::Raster &image = pixels(raster);
            image.fillBox(0, 0, 420, 240, marks[m]);
            checkListDraw(nullptr, raster, &other, 2, 0, 0, 420, 240);
            // Copied out, four bytes to a pixel, because the next pass draws on the same raster.
            drawn[m].assign(image.rgba(), image.rgba() + 420 * 240 * 4);
            int marked = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 420; ++x) marked += image.pixel(x, y) == marks[m] ? 1 : 0;
            EXPECT_EQ(marked, 0);
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
        destroyCheckList(&other);
    }
}

TEST_F(CheckListTest, DestroyReleasesTheRowRasterAndTheChecks) {
    CheckList other{};
    const int specs[] = {-100};
    // The fixture has rasters of its own, so only the difference from this count says anything
    // about `other`.
    int before = emu::liveRasterCount();
    createCheckList(1, specs, 420, 240, &other);
    EXPECT_EQ(emu::liveRasterCount(), before + 1);
    destroyCheckList(&other);
    EXPECT_EQ(emu::liveRasterCount(), before);
    EXPECT_EQ(other.checks, nullptr);
    EXPECT_EQ(other.columnWidths, nullptr);
    // A second call finds the pointers already null and has nothing left to release.
    destroyCheckList(&other);
}

} // namespace
