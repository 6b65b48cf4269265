// The picker preview, checked by pixel: buttons in their colour, selected
// ones in their selection colour, text clipped to its button, broken buttons
// marked, pages sized by their buttons. The stacked tabs are compared with
// their snapshot in tests/emulator/picker_snapshots/ (snapshot_check.h).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unordered_set>

#include "picker/picker_preview.h"
#include "snapshot_check.h"
#include "ui/font.h"
#include "ui/palette.h"

namespace {

constexpr emu::PickerColour kRed{200, 0, 0}, kBlue{0, 0, 200}, kYellow{250, 250, 0}, kWhite{255, 255, 255};

// The name is what the tests later put in PreviewOptions::selected and in the scene name set, so
// it decides whether a button is drawn selected or broken. The text is only the label, and leaving
// it out keeps the inside of a button plain for pixel probes.
emu::PickerItem button(int x, int y, int w, int h, emu::PickerColour ncol, emu::PickerColour scol, std::string name,
                       std::string text = "") {
    emu::PickerItem item;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.ncol = ncol;
    item.scol = scol;
    item.name = std::move(name);
    item.text = std::move(text);
    return item;
}

// The tests rely on these numbers and on the order of the items. Head reaches farthest, to x 100 +
// 20 = 120 and y 80 + 20 = 100, and so sets the size of Body's page; Finger ends at 4 + 10 = 14
// and sets that of Hands. Chest is looked up as buttons[1] and Gone as buttons[3], so new items
// belong at the end and inside these bounds.
emu::PickerFile picker() {
    emu::PickerFile file;
    file.character = "Hero";
    emu::PickerTab body;
    body.name = "Body";
    body.items = {
        button(10, 10, 30, 14, kRed, kYellow, "Hips"),
        button(50, 10, 30, 14, kBlue, kYellow, "Chest"),
        button(10, 40, 24, 16, kWhite, kYellow, "Hand", "WWWWWWWWWW"),
        button(60, 40, 30, 14, kWhite, kYellow, "Gone"),
        button(100, 80, 20, 20, kBlue, kRed, "Head", "H"),
    };
    emu::PickerTab hands;
    hands.name = "Hands";
    hands.items = {button(4, 4, 10, 10, kYellow, kRed, "Finger")};
    file.tabs = {body, hands};
    return file;
}

// Every colour used here has channels from 0 to 255, so the casts to eight bits lose nothing.
emu::Rgb rgb(emu::PickerColour c) {
    return {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
}

struct PickerPreview : ::testing::Test {
    emu::Font font;
    // Each tab's page lies below a header strip of this height. Item coordinates count from the
    // page's top, so a probe adds the strip to y but leaves x alone. The 6 has to match the
    // padding drawPreview uses, or all the probes shift.
    int stripHeight() const { return font.textHeight() + 6; }
};

TEST_F(PickerPreview, ButtonsAreDrawnInTheirColoursAndSelectedOnesInTheSelectionColour) {
    emu::PreviewOptions options;
    options.selected = {"Chest"};
    emu::Preview preview;
    std::string error;
    ASSERT_TRUE(emu::drawPreview(picker(), options, font, preview, error)) << error;
    const emu::Raster &image = preview.image;
    int top = stripHeight();
    // The page holds the farthest button (Head, to 120, 100) and the margin.
    EXPECT_EQ(image.width(), 120 + emu::kPreviewMargin);
    EXPECT_EQ(image.height(), top + 100 + emu::kPreviewMargin);

    struct Probe {
        const char *what;
        int x, y;
        emu::Rgb colour;
    };
    const emu::Rgb frame{24, 24, 24};
    // Edges are half open: Hips at x 10, 30 wide, covers columns 10 to 39, and at y 10, 14 high,
    // rows 10 to 23. Its last frame pixel is therefore (39, 23), and column 40 already shows the
    // page.
    const Probe probes[] = {
        {"inside Hips", 25, top + 17, rgb(kRed)},
        {"Hips' frame, top left", 10, top + 10, frame},
        {"Hips' frame, bottom right", 39, top + 23, frame},
        {"just outside Hips", 40, top + 17, emu::paletteColour(4142)},
        {"inside the selected Chest", 65, top + 17, rgb(kYellow)},
        {"left of the page's buttons", 5, top + 5, emu::paletteColour(4142)},
        {"the shown tab's header", 4, 3, emu::paletteColour(4152)},
    };
    for (const Probe &probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(image.pixel(probe.x, probe.y), probe.colour);
    }
    ASSERT_EQ(preview.buttons.size(), 5u);
    EXPECT_FALSE(preview.buttons[0].selected);
    EXPECT_TRUE(preview.buttons[1].selected);
    // buttonAt takes image coordinates, strip included, and returns a pointer into
    // preview.buttons, so the address itself is compared. Column 45 falls in the gap between Hips,
    // which ends at 39, and Chest, which starts at 50.
    EXPECT_EQ(emu::buttonAt(preview, 65, top + 17), &preview.buttons[1]);
    EXPECT_EQ(emu::buttonAt(preview, 45, top + 17), nullptr);
}

TEST_F(PickerPreview, TextIsCentredAndClippedToItsButton) {
    emu::Preview preview;
    std::string error;
    ASSERT_TRUE(emu::drawPreview(picker(), {}, font, preview, error)) << error;
    const emu::Raster &image = preview.image;
    int top = stripHeight();
    // "Hand" (10, 40, 24 x 16): its text is far wider than the button.
    int inked = 0;
    // Only the inside is scanned, columns 11 to 32 and rows 41 to 54, because the frame also
    // differs from white and would count as ink.
    for (int y = top + 41; y < top + 55; ++y)
        for (int x = 11; x < 33; ++x)
            if (image.pixel(x, y) != rgb(kWhite)) ++inked;
    EXPECT_GT(inked, 20);
    for (int y = top + 38; y < top + 58; ++y) {
        // Hand covers columns 10 to 33, so these are the four columns on either side of it, where
        // unclipped text would spill.
        for (int x : {6, 7, 8, 9, 34, 35, 36, 37}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_EQ(image.pixel(x, y), emu::paletteColour(4142));
        }
    }
    // "H" on Head (100, 80, 20 x 20) is light on the dark blue, in the middle.
    long inkX = 0, inkCount = 0;
    for (int y = top + 81; y < top + 99; ++y)
        for (int x = 101; x < 119; ++x)
            if (image.pixel(x, y) != rgb(kBlue)) {
                inkX += x;
                ++inkCount;
            }
    // A fatal check, since the mean below divides by this count.
    ASSERT_GT(inkCount, 0);
    // Head's middle is 100 + 20 / 2 = 110; the tolerance leaves room for the glyph's own shape and
    // for rounding.
    EXPECT_NEAR(static_cast<double>(inkX) / static_cast<double>(inkCount), 110.0, 1.5);
    EXPECT_EQ(image.pixel(110, top + 90).r, image.pixel(110, top + 90).g); // white ink, not black
}

TEST_F(PickerPreview, ButtonsNamingNoSceneItemAreMarkedBroken) {
    std::unordered_set<std::string> scene = {"Hips", "Chest", "Hand", "Head"};
    emu::PreviewOptions options;
    // The options keep a pointer to the set, so it has to outlive the drawPreview call.
    options.sceneNames = &scene;
    emu::Preview preview;
    std::string error;
    ASSERT_TRUE(emu::drawPreview(picker(), options, font, preview, error)) << error;
    int top = stripHeight();
    const emu::Rgb mark{230, 30, 30};
    EXPECT_EQ(preview.image.pixel(60, top + 40), mark); // Gone's frame
    int crossed = 0;                                    // its cross: two diagonals through the inside
    // Gone's inside is 28 columns by 12 rows, without the frame, which has the same colour. Two
    // diagonals crossing 12 rows mark about two pixels in each, hence at least 24.
    for (int y = top + 41; y < top + 53; ++y)
        for (int x = 61; x < 89; ++x) crossed += preview.image.pixel(x, y) == mark ? 1 : 0;
    EXPECT_GE(crossed, 24);
    EXPECT_NE(preview.image.pixel(10, top + 10), mark); // Hips is sound
    EXPECT_TRUE(preview.buttons[3].broken);
    EXPECT_FALSE(preview.buttons[0].broken);
}

TEST_F(PickerPreview, TabsByNameOrAllOfThemStacked) {
    emu::PickerFile file = picker();
    emu::Preview one, all;
    std::string error;
    emu::PreviewOptions hands;
    hands.tab = "Hands";
    ASSERT_TRUE(emu::drawPreview(file, hands, font, one, error)) << error;
    // No options pick the first tab, while a name picks just that one, so the height follows
    // Finger's bottom edge at 14 and not Body's 100.
    EXPECT_EQ(one.image.height(), stripHeight() + 14 + emu::kPreviewMargin);
    EXPECT_EQ(one.image.pixel(8, stripHeight() + 8), rgb(kYellow));
    ASSERT_EQ(one.buttons.size(), 1u);

    emu::PreviewOptions every;
    every.all = true;
    ASSERT_TRUE(emu::drawPreview(file, every, font, all, error)) << error;
    ASSERT_EQ(all.tabs.size(), 2u);
    // Each tab adds its own strip and page: Body 100 + 8 = 108, Hands 14 + 8 = 22, with a margin
    // of 8.
    EXPECT_EQ(all.image.height(), 2 * stripHeight() + 108 + 22);
    // pageTop is where the page starts below its own header, so both strips and Body's page come
    // before it.
    EXPECT_EQ(all.tabs[1].pageTop, 2 * stripHeight() + 108);
    EXPECT_EQ(all.image.pixel(8, all.tabs[1].pageTop + 8), rgb(kYellow));
    EXPECT_EQ(all.buttons.size(), 6u);
    expectSnapshot(all.image, "tests/emulator/picker_snapshots/picker_preview.png", "picker_preview.png");

    emu::PreviewOptions unknown;
    unknown.tab = "Legs";
    EXPECT_FALSE(emu::drawPreview(file, unknown, font, one, error));
    EXPECT_EQ(error, "the picker has no tab \"Legs\"");
}

TEST_F(PickerPreview, ButtonsFarOffThePageAndHugeOnesAreCutOff) {
    emu::PickerFile file;
    emu::PickerTab tab;
    tab.name = "Far";
    // In order: a right edge beyond the range of int, a button wholly left of and above the page,
    // one cut by the page's corner, and one with no width and a negative height.
    tab.items = {button(INT_MAX, 0, INT_MAX, 10, kRed, kRed, "a"), button(INT_MIN, INT_MIN, 50, 50, kRed, kRed, "b"),
                 button(-10, -10, 30, 30, kBlue, kRed, "c", "c"), button(5, 5, 0, -4, kBlue, kRed, "d")};
    file.tabs = {tab};
    emu::Preview preview;
    std::string error;
    ASSERT_TRUE(emu::drawPreview(file, {}, font, preview, error)) << error;
    EXPECT_EQ(preview.image.width(), emu::kMaxPreviewSide);
    // The lowest edge is c's, at -10 + 30 = 20; a ends at 10 and b far above the page.
    EXPECT_EQ(preview.image.height(), stripHeight() + 20 + emu::kPreviewMargin);
    EXPECT_EQ(preview.image.pixel(5, stripHeight() + 5), rgb(kBlue));
    // Row 5 lies within a's rows 0 to 9, so red would show here if its x were wrapped or pulled
    // back onto the page.
    EXPECT_EQ(preview.image.pixel(emu::kMaxPreviewSide - 1, stripHeight() + 5), emu::paletteColour(4142));
}

} // namespace
