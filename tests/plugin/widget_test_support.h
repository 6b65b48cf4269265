// Widgets drawn by the emulator's raster services: the module's service
// pointers are aimed at the emulator's tables for the length of a test, which
// draw on the screen of a session of the test's own, and a few readers turn
// raster handles back into pixels.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "editor/editor_regions.h"
#include "host/host_services.h"
#include "host/panel_calls.h"
#include "host/raster_calls.h"
#include "session/session.h"
#include "snapshot_check.h"
#include "ui/palette.h"
#include "ui/panel_services.h"
#include "ui/raster_services.h"
#include "ui/screen.h"

struct WidgetTest : ::testing::Test {
    HostServices savedServices{};
    // Current from the start, so that panels a test holds are made on its screen.
    emu::Session session;
    emu::Screen &screen = session.screen;

    void SetUp() override {
        savedServices = hostServices;
        hostServices = HostServices{};
        hostServices.rasterFuncs = &emu::rasterFuncs();
        hostServices.panelFuncs = &emu::panelFuncs();
    }
    void TearDown() override { hostServices = savedServices; }

    static emu::Raster &pixels(LWRasterID raster) {
        emu::Raster *found = emu::rasterFromID(raster);
        if (found == nullptr) throw std::runtime_error("not a living raster");
        return *found;
    }
    static emu::Rgb colour(int index) { return emu::paletteColour(index); }

    // The image as tests/plugin/widget_snapshots/NAME.png shows it
    // (snapshot_check.h).
    static void snapshot(const emu::Raster &image, const std::string &name) {
        expectSnapshot(image, "tests/plugin/widget_snapshots/" + name + ".png", "widget_" + name + ".png");
    }
    static void snapshot(LWRasterID raster, const std::string &name) { snapshot(pixels(raster), name); }
};

// Region `id` of the editor's table, clean and holding `widget`: a widget
// tested on its own stands where the editor puts it.
inline Region editorRegion(int id, void *widget) {
    const RegionSpec &row = editorRegionTable[id];
    return Region{
        .id = row.id,
        .x = row.x,
        .y = row.y,
        .width = row.width,
        .height = row.height,
        .dirty = 0,
        .messageHandler = row.messageHandler,
        .mouseHandler = row.mouseHandler,
        .drawHandler = row.drawHandler,
        .destroyHandler = row.destroyHandler,
        .userData = widget,
    };
}

// The x range [first, last] of pixels of `colour` in row y, or {-1, -1}.
inline std::pair<int, int> spanOf(const emu::Raster &raster, int y, emu::Rgb colour) {
    int first = -1, last = -1;
    for (int x = 0; x < raster.width(); ++x) {
        if (!(raster.pixel(x, y) == colour)) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

// The rows [first, last] at column x with pixels of `colour`, or {-1, -1}.
inline std::pair<int, int> columnSpanOf(const emu::Raster &raster, int x, emu::Rgb colour) {
    int first = -1, last = -1;
    for (int y = 0; y < raster.height(); ++y) {
        if (!(raster.pixel(x, y) == colour)) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}
