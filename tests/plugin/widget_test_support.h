// Widgets drawn by the emulator's raster services: the module's service
// pointers are aimed at the emulator's tables for the length of a test, which
// draw on a screen of the test's own, and a few readers turn raster handles
// back into pixels.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "host/host_services.h"
#include "host/panel_calls.h"
#include "host/raster_calls.h"
#include "ui/palette.h"
#include "ui/panel_services.h"
#include "ui/png_writer.h"
#include "ui/raster_services.h"
#include "ui/screen.h"

struct WidgetTest : ::testing::Test {
    HostServices savedServices{};
    emu::Screen screen;

    // Current from the start, so that panels a test holds are made on it.
    WidgetTest() { screen.makeCurrent(); }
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

    // Snapshots for a person to look at, beside the test program's run.
    static void snapshot(LWRasterID raster, const std::string &name) {
        std::string error;
        EXPECT_TRUE(emu::writePng(pixels(raster), "widget_" + name + ".png", error)) << error;
    }
};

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
