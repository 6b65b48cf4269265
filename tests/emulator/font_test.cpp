// The panel font measures and draws deterministically at the display's text
// height; each screen has a font of its own.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ui/font.h"
#include "ui/screen.h"

namespace {

TEST(Font, LoadsAndMeasures) {
    emu::Font font;
    ASSERT_TRUE(font.loaded()) << font.error();
    EXPECT_EQ(font.textHeight(), 14);
    EXPECT_EQ(font.textWidth(""), 0);
    int one = font.textWidth("Hips");
    EXPECT_GT(one, 10);
    EXPECT_LT(one, 40);
    EXPECT_EQ(font.textWidth("HipsHips"), 2 * one);
    EXPECT_GT(font.textWidth("Hand L"), font.textWidth("Hand"));
    // Every 8-bit byte measures, Shift_JIS lead bytes included.
    EXPECT_GT(font.textWidth("\x83\x5c\x83\x7b"), 0);
}

TEST(Font, DrawsInsideItsLine) {
    emu::Font font;
    ASSERT_TRUE(font.loaded());
    std::set<std::pair<int, int>> pixels;
    font.render("Tab List", 4, 2, [&](int x, int y, uint8_t coverage) {
        EXPECT_GT(coverage, 0);
        pixels.insert({x, y});
    });
    ASSERT_FALSE(pixels.empty());
    for (auto [x, y] : pixels) {
        EXPECT_GE(x, 3); // a glyph may reach one pixel left of its pen
        EXPECT_LT(x, 4 + font.textWidth("Tab List") + 2);
        EXPECT_GE(y, 2);
        EXPECT_LT(y, 2 + 14);
    }
}

TEST(Font, FollowsTheDisplayTextHeight) {
    emu::Screen screen;
    EXPECT_EQ(screen.display().textHeight, 14);
    int normal = screen.font().textWidth("Width");
    screen.setTextHeight(28);
    EXPECT_EQ(screen.display().textHeight, 28);
    int large = screen.font().textWidth("Width");
    EXPECT_GT(large, normal + normal / 2);
    EXPECT_EQ(emu::Screen().display().textHeight, 14) << "another screen keeps its own text height";
}

} // namespace
