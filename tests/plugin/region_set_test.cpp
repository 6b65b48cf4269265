// The region manager with probe widgets: which region a press belongs to,
// what its handler is told, when regions are drawn and copied to the panel.
#include <gtest/gtest.h>

#include <vector>

#include "editor/editor_regions.h"
#include "ui/panel_surface.h"
#include "widget_test_support.h"
#include "widgets/region_set.h"

namespace {

// One record per mouse handler call. The four probes push into the fixture's single vector, so the
// order of calls across regions is kept and back() is the latest.
struct Call {
    int region;
    int localX, localY;
    int pressCount;
    int ctrl, alt, shift;
};

// Each probe fills its region with an ink of its own, so a pixel tells which
// raster reached the panel there.
constexpr int kProbeInks[4] = {4146, 4152, 4174, 4166};

// The mouse and message handlers reach it through Region::userData; draw and destroy get the
// pointer itself. calls has to point at a vector before the first mouse event, since probeMouse
// dereferences it unchecked.
struct Probe {
    int index = 0;
    int colour = kProbeInks[0];
    int mouseResult = 0;
    int messageResult = 0;
    std::vector<Call> *calls = nullptr;
    std::vector<int> messages;
    int draws = 0;
    int destroyed = 0;
};

// A non-zero messageResult also marks the probe's own region dirty, so a reported change comes
// with something to redraw. With 0 the flag stays as it was.
int probeMessage(Region *region, int code, void *) {
    auto *probe = static_cast<Probe *>(region->userData);
    probe->messages.push_back(code);
    if (probe->messageResult != 0) region->dirty = 1;
    return probe->messageResult;
}

int probeMouse(LWPanelID, Region *region, int, int x, int y, const PressState *press) {
    auto *probe = static_cast<Probe *>(region->userData);
    probe->calls->push_back({probe->index, x, y, press->pressCount, press->ctrl, press->alt, press->shift});
    return probe->mouseResult;
}

// The box starts at 0, 0 and not at the region's place on the panel, because each region has a
// raster to itself. Placing it is left to the set.
int probeDraw(LWPanelID, LWRasterID raster, void *userData, int, int, int, int w, int h) {
    auto *probe = static_cast<Probe *>(userData);
    ++probe->draws;
    hostServices.rasterFuncs->drawBox(raster, probe->colour, 0, 0, w, h);
    return 1;
}

void probeDestroy(void *userData) { ++static_cast<Probe *>(userData)->destroyed; }

// The editor's geometry with probe handlers; region 3 has no draw handler.
const RegionSpec kProbeTable[] = {
    {0, 6, 64, 120, 144, 1, probeMessage, probeMouse, probeDraw, probeDestroy, nullptr},
    {1, 129, 64, 18, 144, 1, probeMessage, probeMouse, probeDraw, nullptr, nullptr},
    {2, 4, 248, 420, 240, 1, probeMessage, probeMouse, probeDraw, probeDestroy, nullptr},
    {3, 427, 248, 18, 240, 1, probeMessage, probeMouse, nullptr, nullptr, nullptr},
    {},
};

constexpr int kHeld = MOUSE_HELD;
constexpr int kNone = -1;

// The regions hold bare pointers to the probes, so the set is destroyed in TearDown, while the
// fixture's members still exist for probeDestroy to write to.
struct RegionSetTest : WidgetTest {
    emu::Panel panel;
    RegionSet *set = nullptr;
    Probe probes[4];
    std::vector<Call> calls;

    void SetUp() override {
        WidgetTest::SetUp();
        set = buildRegionSet(kProbeTable, emu::panelID(&panel), nullptr);
        // The all-zero last row of the table ends it and is not counted. A failure here keeps the
        // test body from indexing regions that are not there.
        ASSERT_EQ(set->count, 4);
        for (int i = 0; i < 4; ++i) {
            probes[i].index = i;
            probes[i].colour = kProbeInks[i];
            probes[i].calls = &calls;
            set->regions[i].userData = &probes[i];
        }
    }
    void TearDown() override {
        destroyRegionSet(set);
        WidgetTest::TearDown();
    }
    // A running total over all four probes: a release that is told to every region adds 4 at once.
    int endDragsSent() const {
        int sent = 0;
        for (const Probe &probe : probes)
            for (int code : probe.messages) sent += code == RM_END_DRAG;
        return sent;
    }
};

TEST_F(RegionSetTest, BuildsTheEditorTableWithOneRasterPerRegion) {
    RegionSet *editor = buildRegionSet(editorRegionTable, emu::panelID(&panel), new RegionSet{});
    ASSERT_EQ(editor->count, 4);
    const int expected[4][4] = {{6, 64, 120, 144}, {129, 64, 18, 144}, {4, 248, 420, 240}, {427, 248, 18, 240}};
    for (int i = 0; i < 4; ++i) {
        const Region &region = editor->regions[i];
        EXPECT_EQ(region.id, i);
        EXPECT_EQ((std::vector<int>{region.x, region.y, region.width, region.height}),
                  (std::vector<int>(expected[i], expected[i] + 4)));
        EXPECT_EQ(region.dirty, 1);
        EXPECT_EQ(region.userData, nullptr);
        EXPECT_NE(region.messageHandler, nullptr);
        EXPECT_EQ(pixels(editor->rasters[i]).width(), expected[i][2]);
        EXPECT_EQ(pixels(editor->rasters[i]).height(), expected[i][3]);
    }
    EXPECT_NE(editor->regions[2].destroyHandler, nullptr);
    EXPECT_EQ(editor->regions[0].destroyHandler, nullptr);
    EXPECT_EQ(editor->active, -1);
    EXPECT_EQ(editor->pressCount, 0);
    EXPECT_EQ(editor->panel, emu::panelID(&panel));
    int before = emu::liveRasterCount();
    destroyRegionSet(editor);
    EXPECT_EQ(emu::liveRasterCount(), before - 4);
}

TEST_F(RegionSetTest, AnEmptyTableOnlyCountsPresses) {
    // The first row already has width 0, and that ends the table although its height and handlers
    // are filled in. With no region to hit, held events still count up to 2 and the release puts
    // the count back to 0.
    const RegionSpec empty[] = {{0, 6, 64, 0, 144, 1, probeMessage, probeMouse, probeDraw, nullptr, nullptr}, {}};
    RegionSet *none = buildRegionSet(empty, emu::panelID(&panel), nullptr);
    EXPECT_EQ(none->count, 0);
    dispatchMouse(none, kHeld, 10, 70);
    dispatchMouse(none, kHeld, 11, 70);
    EXPECT_EQ(none->pressCount, 2);
    EXPECT_EQ(none->active, -1);
    dispatchMouse(none, 0, 11, 70);
    EXPECT_EQ(none->pressCount, 0);
    redrawRegions(none, 1);
    destroyRegionSet(none);
    dispatchMouse(nullptr, kHeld, 0, 0);
    redrawRegions(nullptr, 0);
    EXPECT_TRUE(calls.empty());
}

// One step of a press: the event, the keys held at it, and what follows.
struct Step {
    const char *what;
    int flags, x, y;
    ModifierKeys live;
    int handledBy; // region whose handler is called, or kNone
    // seenPressCount is the count before this event and pressCountAfter the one after it: the
    // first event of a press shows the handler 0 and leaves 1.
    int localX, localY, seenPressCount;
    ModifierKeys seenKeys;
    int activeAfter, pressCountAfter, endDragsAfter;
};

// Owner, press count and messages carry over from step to step, so a table has to be read from top
// to bottom. The ASSERT leaves play at once, since after a missing call calls.back() would be an
// earlier event's record.
void play(RegionSetTest &test, const std::vector<Step> &steps) {
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        size_t before = test.calls.size();
        test.set->live = step.live;
        dispatchMouse(test.set, step.flags, step.x, step.y);
        if (step.handledBy == kNone) {
            EXPECT_EQ(test.calls.size(), before);
        } else {
            ASSERT_EQ(test.calls.size(), before + 1);
            const Call &call = test.calls.back();
            EXPECT_EQ(call.region, step.handledBy);
            EXPECT_EQ(call.localX, step.localX);
            EXPECT_EQ(call.localY, step.localY);
            EXPECT_EQ(call.pressCount, step.seenPressCount);
            EXPECT_EQ(call.ctrl, step.seenKeys.ctrl);
            EXPECT_EQ(call.alt, step.seenKeys.alt);
            EXPECT_EQ(call.shift, step.seenKeys.shift);
        }
        EXPECT_EQ(test.set->active, step.activeAfter);
        EXPECT_EQ(test.set->pressCount, step.pressCountAfter);
        EXPECT_EQ(test.endDragsSent(), step.endDragsAfter);
    }
}

// The tab list covers x 6 to 125 (6 + 120 - 1) and the bar starts at 129, so 127 hits neither.
// Only an event that arrives at press count 0 looks for an owner; the moves at counts 1 and 2 get
// none although they are over a region.
TEST_F(RegionSetTest, APressInTheGapBetweenTabListAndBarHasNoOwner) {
    play(*this, {
                    {"press at x 127, between x 125 and 129", kHeld, 127, 100, {}, kNone, 0, 0, 0, {}, -1, 1, 0},
                    {"move onto the tab list", kHeld, 20, 100, {}, kNone, 0, 0, 0, {}, -1, 2, 0},
                    {"move onto the bar", kHeld, 135, 100, {}, kNone, 0, 0, 0, {}, -1, 3, 0},
                    {"release ends the drag in all four", 0, 135, 100, {}, kNone, 0, 0, 0, {}, -1, 0, 4},
                });
    for (const Probe &probe : probes) EXPECT_EQ(probe.messages, std::vector<int>{RM_END_DRAG});
}

// Local coordinates are the panel's minus the owner's origin, here 6, 64: the point 300, 400
// becomes 294, 336 and 0, 10 becomes -6, -54. A mouse handler therefore has to cope with negative
// values and with values past its region's size.
TEST_F(RegionSetTest, DraggingOutOfTheOwnerKeepsDeliveringUnclippedCoordinates) {
    play(*this, {
                    {"press on the tab list", kHeld, 10, 70, {}, 0, 4, 6, 0, {}, 0, 1, 0},
                    {"beyond its width and height", kHeld, 300, 400, {}, 0, 294, 336, 1, {}, 0, 2, 0},
                    {"over the item list", kHeld, 100, 300, {}, 0, 94, 236, 2, {}, 0, 3, 0},
                    {"left of and above it", kHeld, 0, 10, {}, 0, -6, -54, 3, {}, 0, 4, 0},
                    {"release", 0, 0, 10, {}, kNone, 0, 0, 0, {}, -1, 0, 4},
                    {"a new press hit-tests again", kHeld, 430, 250, {}, 3, 3, 2, 0, {}, 3, 1, 4},
                });
}

// The live keys are copied to captured at a held event before the handler runs, so it sees the
// keys of that event, not those of the initial press.
TEST_F(RegionSetTest, KeysChangedMidPressAreSeenFromTheNextHeldEvent) {
    play(*this, {
                    {"press, no keys", kHeld, 10, 300, {}, 2, 6, 52, 0, {}, 2, 1, 0},
                    {"ctrl goes down", kHeld, 11, 300, {1, 0, 0}, 2, 7, 52, 1, {1, 0, 0}, 2, 2, 0},
                    {"ctrl up, alt and shift down", kHeld, 12, 300, {0, 1, 1}, 2, 8, 52, 2, {0, 1, 1}, 2, 3, 0},
                });
    EXPECT_EQ(set->captured.alt, 1);
    set->live = {};
    EXPECT_EQ(set->captured.alt, 1) << "captured changes only at held events";
}

// A result of 1 puts the press count back to 0, so the next held event is hit-tested again and the
// owner can change in mid-drag. x 2 is left of region 2, which starts at x 4; nothing is hit, and
// the old owner gets -2. With the count at 0 the release clears active but sends no message.
TEST_F(RegionSetTest, AHandlerReturningOneMakesEveryHeldEventAFirstEvent) {
    for (Probe &probe : probes) probe.mouseResult = 1;
    play(*this, {
                    {"press on the tab list", kHeld, 10, 70, {}, 0, 4, 6, 0, {}, 0, 0, 0},
                    {"move: hit test again", kHeld, 12, 70, {}, 0, 6, 6, 0, {}, 0, 0, 0},
                    {"move onto the item list: it takes over", kHeld, 10, 300, {}, 2, 6, 52, 0, {}, 2, 0, 0},
                    {"move into a gap: the owner stays", kHeld, 2, 300, {}, 2, -2, 52, 0, {}, 2, 0, 0},
                    {"release sends no end of drag", 0, 2, 300, {}, kNone, 0, 0, 0, {}, -1, 0, 0},
                });
}

// Mode 0 draws the dirty regions, mode 1 draws regardless of the flag. Region 3 has no draw
// handler, yet its flag is cleared in both modes.
TEST_F(RegionSetTest, RedrawModes) {
    set->regions[1].dirty = 0;
    redrawRegions(set, 0);
    EXPECT_EQ(probes[0].draws, 1);
    EXPECT_EQ(probes[1].draws, 0);
    EXPECT_EQ(probes[2].draws, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set->regions[i].dirty, 0) << "region " << i;
    // The drawn rasters reached the panel at their regions' places.
    EXPECT_EQ(panel.framebuffer.pixel(6, 64), colour(kProbeInks[0]));
    EXPECT_EQ(panel.framebuffer.pixel(125, 207), colour(kProbeInks[0]));
    EXPECT_EQ(panel.framebuffer.pixel(129, 64), emu::panelBackground());
    EXPECT_EQ(panel.framebuffer.pixel(4, 248), colour(kProbeInks[2]));

    set->regions[3].dirty = 1;
    redrawRegions(set, 2);
    EXPECT_EQ(set->regions[3].dirty, 1) << "an unknown mode does nothing";
    redrawRegions(set, 1);
    EXPECT_EQ(probes[0].draws, 2);
    EXPECT_EQ(probes[1].draws, 1);
    EXPECT_EQ(set->regions[3].dirty, 0);
    EXPECT_EQ(panel.framebuffer.pixel(129, 64), colour(kProbeInks[1]));
}

TEST_F(RegionSetTest, MessagesRedrawOnlyWhenAHandlerReportsAChange) {
    sendRegionMessage(set, 1, RM_REFRESH, nullptr);
    EXPECT_EQ(probes[1].messages, std::vector<int>{RM_REFRESH});
    EXPECT_TRUE(probes[0].messages.empty());
    for (const Probe &probe : probes) EXPECT_EQ(probe.draws, 0) << "all dirty, but the answer was 0";

    // Ids that name no region are dropped. Only -1 stands for all regions, so -2 must not be taken
    // for it.
    sendRegionMessage(set, 9, RM_REFRESH, nullptr);
    sendRegionMessage(set, -2, RM_REFRESH, nullptr);
    EXPECT_EQ(probes[1].messages.size(), 1u);

    // One answer of 1 makes the set draw whatever is dirty, not just region 2: probe 0 answered 0
    // but is still dirty from the build.
    probes[2].messageResult = 1;
    sendRegionMessage(set, -1, RM_REFRESH, nullptr);
    for (const Probe &probe : probes) EXPECT_EQ(probe.messages.back(), RM_REFRESH);
    EXPECT_EQ(probes[0].draws, 1);
    EXPECT_EQ(probes[2].draws, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set->regions[i].dirty, 0);

    // Results add up: +1 and -1 cancel.
    probes[0].messageResult = -1;
    // Marked by hand, so that a redraw would raise probe 1's count if the sum were not 0.
    set->regions[1].dirty = 1;
    int drawsBefore = probes[1].draws;
    sendRegionMessage(set, -1, RM_REFRESH, nullptr);
    EXPECT_EQ(probes[1].draws, drawsBefore);
}

// After start-up the ink is in the rasters only. presentRegions copies them to the panel without
// calling a draw handler and leaves dirty set, so a later redraw in mode 0 would draw these
// regions again.
TEST_F(RegionSetTest, StartUpInitialisesAndDrawsButNeitherPresentsNorCleans) {
    startRegionSet(set);
    for (const Probe &probe : probes) EXPECT_EQ(probe.messages, std::vector<int>{RM_INIT});
    EXPECT_EQ(probes[0].draws, 1);
    EXPECT_EQ(probes[2].draws, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set->regions[i].dirty, 1);
    EXPECT_EQ(panel.framebuffer.pixel(6, 64), emu::panelBackground());
    EXPECT_EQ(pixels(set->rasters[0]).pixel(0, 0), colour(kProbeInks[0]));

    presentRegions(set);
    EXPECT_EQ(panel.framebuffer.pixel(6, 64), colour(kProbeInks[0]));
    EXPECT_EQ(panel.framebuffer.pixel(4, 248), colour(kProbeInks[2]));
    EXPECT_EQ(probes[0].draws, 1);
    EXPECT_EQ(set->regions[0].dirty, 1);
}

TEST_F(RegionSetTest, TeardownCallsDestroyHandlersAndReleasesRasters) {
    int before = emu::liveRasterCount();
    destroyRegionSet(set);
    // TearDown destroys set once more; the null makes that call do nothing instead of freeing the
    // same set twice.
    set = nullptr;
    EXPECT_EQ(probes[0].destroyed, 1);
    EXPECT_EQ(probes[1].destroyed, 0);
    EXPECT_EQ(probes[2].destroyed, 1);
    EXPECT_EQ(emu::liveRasterCount(), before - 4);
}

} // namespace
