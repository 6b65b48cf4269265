// The panel font measures and draws deterministically at the display's text
// height.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ui/display.h"
#include "ui/font.h"

namespace {

TEST(Font, LoadsAndMeasures) {
    emu::Font &font = emu::Font::shared();
    ASSERT_TRUE(font.loaded()) << font.error();
    emu::resetDisplay();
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
    emu::resetDisplay();
    emu::Font &font = emu::Font::shared();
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
    emu::setTextHeight(28);
    EXPECT_EQ(emu::displayMetrics().textHeight, 28);
    int large = emu::Font::shared().textWidth("Width");
    emu::resetDisplay();
    int normal = emu::Font::shared().textWidth("Width");
    EXPECT_GT(large, normal + normal / 2);
    EXPECT_EQ(emu::displayMetrics().textHeight, 14);
}

} // namespace
