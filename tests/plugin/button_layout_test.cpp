// Button places and widths from Schematic positions, with a text measure
// whose widths each test chooses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "counting_global.h"
#include "export/button_layout.h"
#include "host/host_services.h"
#include "loader/module_loader.h"
#include "model/picker.h"
#include "placed_items_fixture.h"
#include "session/session.h"

namespace {

// Stands in for the panel font: widths by name, and the arguments seen.
std::map<std::string, int> chosenWidths;
std::vector<std::string> measuredTexts;
std::vector<LWPanelID> measuredPanels;

// Logs the panel and the text of each call before it looks up a width, so the tests can check what
// was asked as well as what came of it. A name that no test has chosen a width for measures 0. A
// null text is logged as "(null)" but looked up as "", which keeps it apart from an empty name in
// the log.
int chosenTextWidth(LWPanelID panel, const char *text) {
    measuredPanels.push_back(panel);
    measuredTexts.emplace_back(text != nullptr ? text : "(null)");
    auto found = chosenWidths.find(text != nullptr ? text : "");
    return found != chosenWidths.end() ? found->second : 0;
}

// Only textWidth is filled in. A layout that called any other drawing function would jump through
// a null pointer and bring the test down.
LWDrawFuncs chosenDraw = {
    .drawPixel = nullptr,
    .drawRGBPixel = nullptr,
    .drawLine = nullptr,
    .drawBox = nullptr,
    .drawRGBBox = nullptr,
    .drawBorder = nullptr,
    .textWidth = chosenTextWidth,
    .drawText = nullptr,
    .dispMetrics = nullptr,
};
LWPanelFuncs chosenPanels = {
    .create = nullptr,
    .destroy = nullptr,
    .open = nullptr,
    .handle = nullptr,
    .draw = nullptr,
    .close = nullptr,
    .get = nullptr,
    .set = nullptr,
    .addControl = nullptr,
    .nextControl = nullptr,
    .drawFuncs = &chosenDraw,
    .user_data = nullptr,
    .globalFun = nullptr,
};

struct Placement {
    double x, y;
};

struct ButtonLayout : PlacedItemsFixture {
    Tab *tab = nullptr;
    // Counts on through all the tabs of one test, so a test that frees its tab and starts another
    // still gives each item an ID of its own.
    uint32_t nextId = 0x10000000;

    void SetUp() override {
        chosenWidths.clear();
        measuredTexts.clear();
        measuredPanels.clear();
        session.services.add(LWPANELFUNCS_GLOBAL, &chosenPanels);
        acquireSessionServices();
        tab = newTab();
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override {
        freeTab(tab);
        PlacedItemsFixture::TearDown();
    }

    // A new object for each item, named after its ID unless named.
    TabItem *addItem(double x, double y, const std::string &name = "") {
        uint32_t id = nextId++;
        return placeItem(tab, id, name.empty() ? "Item" + std::to_string(id) : name, x, y);
    }
    // The pairs come in the order of the tab's list, which is the order of the addItem calls, so
    // they can be compared with a case's expected list index by index.
    std::vector<std::pair<int32_t, int32_t>> places() const {
        std::vector<std::pair<int32_t, int32_t>> result;
        for (const TabItem *item : payloads(tab->items)) result.emplace_back(item->x, item->y);
        return result;
    }
};

TEST_F(ButtonLayout, PlacesButtonsFromTheSchematic) {
    struct Case {
        const char *what;
        int32_t width, height, left, marginTop;
        std::vector<Placement> schematic;
        std::vector<std::pair<int32_t, int32_t>> expected;
    };
    // X runs from `left` over `width`, and Y from `marginTop` over `height` but upside down, both
    // scaled to the box around all items. In the first case the box is 10 by 5: the item at (0, 0)
    // gets x = 8 + 0 and y = 8 + 400, the one at (10, 5) gets x = 8 + 400 and y = 8 + 0. An axis
    // without extent gives the bare offset. For "-3.7", -16 + 100 * 0.123 = -3.7 is cut to -3 and
    // then raised to 0.
    const Case cases[] = {
        {"two items, Y turned over", 400, 400, 8, 8, {{0, 0}, {10, 5}}, {{8, 408}, {408, 8}}},
        {"one item sits at the offsets", 400, 400, 8, 8, {{3.5, -2}}, {{8, 8}}},
        {"equal X", 400, 400, 8, 8, {{1, 0}, {1, 10}, {1, 5}}, {{8, 408}, {8, 8}, {8, 208}}},
        {"equal Y", 400, 400, 8, 8, {{0, 2}, {10, 2}, {5, 2}}, {{8, 8}, {408, 8}, {208, 8}}},
        {"12.9 is cut to 12", 100, 100, 0, 0, {{0, 0}, {10, 0}, {1.29, 0}}, {{0, 0}, {100, 0}, {12, 0}}},
        {"-3.7 is cut to -3, then raised to 0",
         100,
         100,
         -16,
         4,
         {{0, 0}, {10, 0}, {1.23, 0}},
         {{0, 4}, {84, 4}, {0, 4}}},
        {"far edge lands one short at extent 4.1", 400, 400, 8, 8, {{0, 0}, {4.1, 0}}, {{8, 8}, {407, 8}}},
        {"negative marginTop is raised to 0", 400, 200, 8, -50, {{0, 0}, {0, 1}}, {{8, 150}, {8, 0}}},
        {"the box starts from the first item, not from 0",
         300,
         300,
         0,
         0,
         {{-4, -4}, {-1, -2}, {-2, -1}},
         {{0, 300}, {300, 100}, {200, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty tab, as items left from the case before would widen the box and
        // move every place.
        freeTab(tab);
        tab = newTab();
        tab->width = c.width;
        tab->height = c.height;
        tab->left = c.left;
        tab->marginTop = c.marginTop;
        for (const Placement &p : c.schematic) addItem(p.x, p.y);
        layoutTab(nullptr, tab);
        EXPECT_EQ(places(), c.expected);
    }
}

TEST_F(ButtonLayout, TruncatesTowardZeroAndSaturates) {
    // Casting a double outside the int32_t range is undefined in C++, so these limits, the
    // infinity and the NaN have to be handled before any cast. The two values ending in .9 lie
    // past the limits only by their fraction and still give the limits themselves.
    const std::pair<double, int32_t> cases[] = {
        {12.9, 12},          {-3.7, -3},
        {-0.5, 0},           {2147483647.9, INT32_MAX},
        {1e300, INT32_MAX},  {-2147483648.9, INT32_MIN},
        {-1e300, INT32_MIN}, {std::numeric_limits<double>::infinity(), INT32_MAX},
        {std::nan(""), 0},
    };
    for (const auto &[value, expected] : cases) EXPECT_EQ(truncateToInt32(value), expected) << value;
}

TEST_F(ButtonLayout, PlacesFarBeyondTheIntegerRangeSaturate) {
    tab->width = INT32_MAX;
    tab->left = INT32_MAX;
    addItem(0, 0);
    // The far item's place is INT32_MAX + INT32_MAX = 4294967294, which fits a double but not an
    // int32_t. A sum made in 32 bits would overflow instead of stopping at the limit.
    TabItem *far = addItem(1, 0);
    layoutTab(nullptr, tab);
    EXPECT_EQ(far->x, INT32_MAX);
}

TEST_F(ButtonLayout, WidthsFollowTheFlagsAndTheNameWidth) {
    struct Case {
        int32_t buttonText, fitTextSize, buttonWidth;
        int nameWidth;
        int32_t expected;
    };
    // With both flags nonzero the width is the larger of buttonWidth and the name's width plus 1:
    // a name of 13 gives 14 and changes nothing, a name of 14 gives 15. Otherwise it is
    // buttonWidth, raised to 0 when negative. The last two cases show that any nonzero flag counts
    // as set, not just 1.
    const Case cases[] = {
        {1, 1, 14, 40, 41}, {1, 1, 14, 10, 14}, {1, 1, 14, 13, 14}, {1, 1, 14, 14, 15}, {0, 1, 14, 40, 14},
        {1, 0, 14, 40, 14}, {0, 0, 14, 40, 14}, {0, 0, -5, 40, 0},  {2, 2, 14, 40, 41}, {1, -1, 3, 40, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.buttonText << " fit " << c.fitTextSize << " button "
                                        << c.buttonWidth << " name " << c.nameWidth);
        freeTab(tab);
        tab = newTab();
        tab->buttonText = c.buttonText;
        tab->fitTextSize = c.fitTextSize;
        tab->buttonWidth = c.buttonWidth;
        chosenWidths["Hand L"] = c.nameWidth;
        TabItem *item = addItem(0, 0, "Hand L");
        layoutTab(nullptr, tab);
        EXPECT_EQ(item->width, c.expected);
    }
}

TEST_F(ButtonLayout, MeasuresEachNameWithThePanelOnlyWhenBothFlagsAreSet) {
    tab->buttonText = 1;
    tab->fitTextSize = 1;
    addItem(0, 0, "Hips");
    addItem(1, 1, "Hand L");
    LWPanelID panel = reinterpret_cast<LWPanelID>(uintptr_t{0x1234});
    layoutTab(panel, tab);
    EXPECT_EQ(measuredTexts, (std::vector<std::string>{"Hips", "Hand L"}));
    EXPECT_EQ(measuredPanels, (std::vector<LWPanelID>{panel, panel}));

    measuredTexts.clear();
    tab->fitTextSize = 0;
    layoutTab(panel, tab);
    EXPECT_TRUE(measuredTexts.empty());
}

TEST_F(ButtonLayout, AnItemGoneFromTheSceneIsMeasuredAsAnEmptyName) {
    tab->buttonText = 1;
    tab->fitTextSize = 1;
    tab->buttonWidth = 0;
    addItem(0, 0, "Hips");
    // Built by hand rather than with addItem, which would also place an object for it. The ID is
    // far from those nextId hands out, so it matches nothing in the scene.
    auto *gone = static_cast<TabItem *>(calloc(1, sizeof(TabItem)));
    gone->id = emu::toItemID(0x1000ffff);
    append(tab->items, gone);
    layoutTab(nullptr, tab);
    EXPECT_EQ(measuredTexts, (std::vector<std::string>{"Hips", ""}));
    // The empty name measures 0 and the extra pixel makes 1. With buttonWidth at 0 that 1 is not
    // hidden by the minimum.
    EXPECT_EQ(gone->width, 1);
}

TEST_F(ButtonLayout, AnEmptyTabAsksNothingOfTheHost) {
    // Forgets what SetUp asked for, so that the count below is the layout's alone.
    session.services.clearRequests();
    layoutTab(nullptr, tab);
    EXPECT_EQ(session.services.requestCount(LWINTERFACEINFO_GLOBAL), 0);
    EXPECT_EQ(hostServices.interfaceInfo, nullptr);
    EXPECT_TRUE(measuredTexts.empty());
}

TEST_F(ButtonLayout, InterfaceInfoIsFetchedAnewThroughTheLatestGlobalFunc) {
    addItem(0, 0);
    session.services.clearRequests();
    int otherCallsBefore = countingGlobalFuncCalls;
    // Swapped in after SetUp has acquired the services: a layout that held on to an earlier
    // function, or to the info from its first run, would not reach a count of 2.
    hostServices.latestGlobalFunc = countingGlobalFunc;
    layoutTab(nullptr, tab);
    layoutTab(nullptr, tab);
    EXPECT_EQ(countingGlobalFuncCalls - otherCallsBefore, 2);
    ASSERT_EQ(session.services.requests().size(), 2u);
    for (const emu::ServiceRequest &request : session.services.requests()) {
        EXPECT_EQ(request.name, LWINTERFACEINFO_GLOBAL);
        EXPECT_EQ(request.useCode, GFUSE_TRANSIENT);
    }
    EXPECT_NE(hostServices.interfaceInfo, nullptr);
}

TEST_F(ButtonLayout, WithoutInterfaceInfoTheItemsAreLeftAlone) {
    TabItem *item = addItem(5, 5);
    // Values the layout would not give: a lone item would go to the tab's offsets, so any write to
    // these fields shows.
    item->x = 77;
    item->y = 78;
    item->width = 79;
    session.services.withhold(LWINTERFACEINFO_GLOBAL);
    layoutTab(nullptr, tab);
    EXPECT_EQ(item->x, 77);
    EXPECT_EQ(item->y, 78);
    EXPECT_EQ(item->width, 79);
}

} // namespace
