// Rows and columns drawn by Raster::line are exactly the pixels of the
// segment that lie on the raster, however far off its end points are, in
// either direction; slanted lines keep the pixels they always had.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

#include "ui/font.h"
#include "ui/raster.h"

namespace {

constexpr int kWidth = 30, kHeight = 20;
const emu::Rgb kPaper{10, 20, 30}, kInk{250, 5, 100};

bool samePixels(const emu::Raster &a, const emu::Raster &b) {
    return std::memcmp(a.rgba(), b.rgba(), static_cast<size_t>(kWidth) * kHeight * 4) == 0;
}

TEST(RasterLines, RowsAndColumnsCoverTheSegmentOnTheRaster) {
    const struct {
        int x1, y1, x2, y2;
    } lines[] = {
        {2, 3, 20, 3},
        {20, 3, 2, 3},
        {5, 0, 5, kHeight - 1},
        {5, kHeight - 1, 5, 0},
        {-40, 7, 100, 7},
        {INT_MIN, 9, INT_MAX, 9},
        {11, INT_MIN, 11, INT_MAX},
        {4, 4, 4, 4},
        {-5, 2, -1, 2},
        {kWidth, 2, kWidth + 9, 2},
        {3, -1, 9, -1},
        {3, kHeight, 3, kHeight + 5},
        {kWidth - 1, -3, kWidth - 1, 3},
    };
    for (const auto &l : lines) {
        emu::Raster drawn(kWidth, kHeight, kPaper), expected(kWidth, kHeight, kPaper);
        drawn.line(l.x1, l.y1, l.x2, l.y2, kInk);
        // Every pixel of the segment, counted from just off the raster.
        for (int y = std::max(-1, std::min(l.y1, l.y2)); y <= std::min(kHeight, std::max(l.y1, l.y2)); ++y)
            if (l.x1 == l.x2) expected.plot(l.x1, y, kInk);
        for (int x = std::max(-1, std::min(l.x1, l.x2)); x <= std::min(kWidth, std::max(l.x1, l.x2)); ++x)
            if (l.y1 == l.y2) expected.plot(x, l.y1, kInk);
        EXPECT_TRUE(samePixels(drawn, expected)) << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2;
    }
}

TEST(RasterLines, SlantedLinesStepFromEndToEnd) {
    emu::Raster raster(kWidth, kHeight, kPaper);
    raster.line(1, 1, 7, 4, kInk);
    const std::pair<int, int> steps[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}};
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) inked += raster.pixel(x, y) == kInk ? 1 : 0;
    EXPECT_EQ(inked, static_cast<int>(std::size(steps)));
    for (auto [x, y] : steps) EXPECT_EQ(raster.pixel(x, y), kInk) << x << "," << y;
}

TEST(RasterLines, LeaveTheTextsShowing) {
    emu::Raster raster(kWidth, kHeight, kPaper);
    emu::Font font;
    raster.text(font, "Hi", 2, 2, kInk);
    ASSERT_EQ(raster.texts().size(), 1u);
    raster.line(0, 3, kWidth - 1, 3, kPaper);
    raster.line(3, 0, 3, kHeight - 1, kPaper);
    EXPECT_EQ(raster.texts().size(), 1u) << "a line over a text does not make it forgotten";
}

} // namespace
