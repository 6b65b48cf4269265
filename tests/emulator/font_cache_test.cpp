// The glyph cache draws and measures exactly what FreeType gives glyph by
// glyph with no cache: the same widths and the same pixels over a table of
// text heights, clip boxes and 8-bit strings, also after the cache has
// switched sizes and let old ones go; squeezed labels come out as they were
// squeezed from uncached pixels; and the cache stays within its budget.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ui/font.h"
#include "ui/raster.h"

namespace {

// The font as FreeType draws it, each glyph loaded afresh on every call.
class UncachedFont {
  public:
    UncachedFont() {
        FT_Init_FreeType(&library_);
        FT_New_Face(library_, emu::fontPath().c_str(), 0, &face_);
    }
    ~UncachedFont() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    bool loaded() const { return face_ != nullptr; }

    void setTextHeight(int textHeight) {
        double lineUnits = static_cast<double>(face_->ascender - face_->descender);
        auto pixels = static_cast<FT_UInt>(std::lround(textHeight * face_->units_per_EM / lineUnits));
        FT_Set_Pixel_Sizes(face_, 0, pixels > 0 ? pixels : 1);
        int fontAscent = static_cast<int>(face_->size->metrics.ascender >> 6);
        int fontLine = static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6);
        ascent_ = fontAscent + (textHeight - fontLine) / 2;
    }

    int width(std::string_view text) {
        long advance = 0;
        for (unsigned char byte : text)
            if (FT_Load_Char(face_, byte, FT_LOAD_DEFAULT) == 0) advance += face_->glyph->advance.x;
        return static_cast<int>((advance + 32) >> 6);
    }

    // Every covered pixel in order, inside `clip`.
    std::vector<std::tuple<int, int, uint8_t>> pixels(std::string_view text, int x, int y, const emu::PixelBox &clip) {
        std::vector<std::tuple<int, int, uint8_t>> out;
        long penX = static_cast<long>(x) << 6;
        for (unsigned char byte : text) {
            if (FT_Load_Char(face_, byte, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap &bitmap = face_->glyph->bitmap;
            int left = static_cast<int>((penX + 32) >> 6) + face_->glyph->bitmap_left;
            int top = y + ascent_ - face_->glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    uint8_t coverage = bitmap.buffer[static_cast<long>(row) * bitmap.pitch + column];
                    int px = left + static_cast<int>(column), py = top + static_cast<int>(row);
                    if (coverage != 0 && px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom)
                        out.emplace_back(px, py, coverage);
                }
            penX += face_->glyph->advance.x;
        }
        return out;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int ascent_ = 0;
};

std::string everyByte() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    return bytes;
}

const std::string kTexts[] = {
    "Hips", "Hand & <L>", "Select All Null", "R\xe9glage \xc4rm \xff\xfe\xa0", "\x83\x5c\x83\x7b", everyByte(),
};
// 3 and 4 share a pixel size (with other ascents); 14 and 15 are neighbours.
const int kTextHeights[] = {1, 3, 4, 7, 14, 15, 23, 61, 300};

constexpr int kWidth = 240, kHeight = 120;
const emu::Rgb kInk{200, 30, 90}, kPaper{40, 120, 250};

// Clip boxes relative to the raster: all of it, more than all of it, a band
// through the text, one column, one row, none, and one left of the raster.
const emu::PixelBox kClips[] = {
    {0, 0, kWidth, kHeight}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {9, 8, 61, 19},          {17, 0, 18, kHeight},
    {0, 11, kWidth, 12},     {30, 30, 30, 60},
    {-50, 0, 0, kHeight},
};
// Where the text starts: inside, partly above and left of the raster, far out.
const std::pair<int, int> kOrigins[] = {{3, 2}, {-7, -5}, {kWidth - 20, kHeight - 9}, {INT_MIN / 2, 40}};

void expectSamePixels(const emu::Raster &cached, const emu::Raster &reference, const std::string &what) {
    ASSERT_EQ(cached.width(), reference.width());
    size_t bytes = static_cast<size_t>(cached.width()) * static_cast<size_t>(cached.height()) * 4;
    if (std::memcmp(cached.rgba(), reference.rgba(), bytes) == 0) return;
    for (int y = 0; y < cached.height(); ++y)
        for (int x = 0; x < cached.width(); ++x)
            if (!(cached.pixel(x, y) == reference.pixel(x, y))) {
                ADD_FAILURE() << what << ": first difference at " << x << "," << y;
                return;
            }
}

// Draws every case of the table at the current height and compares.
void compareAtHeight(emu::Font &font, UncachedFont &reference, int textHeight) {
    font.setTextHeight(textHeight);
    reference.setTextHeight(textHeight);
    for (const std::string &text : kTexts) {
        const std::string name = "height " + std::to_string(textHeight) + ", text of " + std::to_string(text.size());
        EXPECT_EQ(font.textWidth(text), reference.width(text)) << name;
        for (auto [x, y] : kOrigins) {
            const auto onRaster = reference.pixels(text, x, y, {0, 0, kWidth, kHeight});
            for (const emu::PixelBox &clip : kClips) {
                emu::Raster cached(kWidth, kHeight, kPaper), expected(kWidth, kHeight, kPaper);
                // Twice over the same place: the second pass blends over the first.
                bool inked = false, expectedInk = false;
                for (int pass = 0; pass < 2; ++pass) {
                    inked = cached.blendText(font, text, x, y, kInk, clip) || inked;
                    for (auto [px, py, coverage] : onRaster)
                        if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom) {
                            expected.blend(px, py, kInk, coverage);
                            expectedInk = true;
                        }
                }
                std::string where = name + " at " + std::to_string(x) + "," + std::to_string(y) + " clip " +
                                    std::to_string(clip.left) + "," + std::to_string(clip.top);
                EXPECT_EQ(inked, expectedInk) << where;
                expectSamePixels(cached, expected, where);
            }
        }
    }
}

TEST(FontCache, DrawsAndMeasuresAsFreeTypeDoesGlyphByGlyph) {
    emu::Font font;
    UncachedFont reference;
    ASSERT_TRUE(font.loaded() && reference.loaded()) << font.error();
    // With the processor's widest blending loops and with those every x86-64 has.
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide loops" : "narrow loops");
        emu::setWidePixelLoops(wide);
        for (int textHeight : kTextHeights) compareAtHeight(font, reference, textHeight);
        // Back to sizes cached before, in another order.
        for (int textHeight : {300, 14, 1}) compareAtHeight(font, reference, textHeight);
    }
    emu::setWidePixelLoops(true);
}

TEST(FontCache, RenderVisitsOnlyThePixelsInsideTheClip) {
    emu::Font font;
    UncachedFont reference;
    ASSERT_TRUE(font.loaded() && reference.loaded());
    for (int textHeight : {14, 61}) {
        font.setTextHeight(textHeight);
        reference.setTextHeight(textHeight);
        for (const emu::PixelBox &clip : kClips) {
            std::vector<std::tuple<int, int, uint8_t>> visited;
            font.render(kTexts[2], -4, 3, clip, [&](int x, int y, uint8_t c) { visited.emplace_back(x, y, c); });
            EXPECT_EQ(visited, reference.pixels(kTexts[2], -4, 3, clip)) << textHeight << " clip " << clip.left;
        }
    }
}

// A button label squeezed as the panel controls did it before the cache:
// the text's pixels drawn into a cell, each column averaged over the cell's
// columns that fall on it.
std::vector<uint8_t> squeezedByHand(UncachedFont &reference, std::string_view text, int textHeight, int width) {
    const int natural = reference.width(text), rows = textHeight + 4, columns = natural + 4;
    std::vector<int> cell(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    for (auto [x, y, coverage] : reference.pixels(text, 0, 0, {0, 0, columns, rows}))
        cell[static_cast<size_t>(y * columns + x)] = coverage;
    std::vector<uint8_t> out(static_cast<size_t>(rows) * static_cast<size_t>(width), 0);
    for (int tx = 0; tx < width; ++tx) {
        int from = tx * natural / width, to = std::max(from + 1, (tx + 1) * natural / width);
        for (int y = 0; y < rows; ++y) {
            int sum = 0;
            for (int x = from; x < to; ++x) sum += cell[static_cast<size_t>(y * columns + x)];
            out[static_cast<size_t>(y * width + tx)] = static_cast<uint8_t>(std::min(255, sum / (to - from)));
        }
    }
    return out;
}

TEST(FontCache, SqueezesLabelsAsTheyWereSqueezed) {
    emu::Font font;
    UncachedFont reference;
    ASSERT_TRUE(font.loaded() && reference.loaded());
    const struct {
        const char *text;
        int textHeight, width;
    } cases[] = {
        {"Select All Null", 14, 44},
        {"Add Select Item", 14, 1},
        {"Hand & <L>", 23, 30},
        {"R\xe9glage \xc4rm", 61, 97},
        {"Export", 300, 44},
        // One pixel size, two text heights: cells of their own.
        {"Select All Null", 3, 5},
        {"Select All Null", 4, 5},
    };
    for (int round = 0; round < 2; ++round) // the second round from the cache
        for (const auto &c : cases) {
            font.setTextHeight(c.textHeight);
            reference.setTextHeight(c.textHeight);
            const emu::Coverage squeezed = font.squeezedText(c.text, c.width);
            ASSERT_EQ(squeezed.width, c.width) << c.text;
            ASSERT_EQ(squeezed.rows, c.textHeight + 4) << c.text;
            EXPECT_EQ(
                std::vector<uint8_t>(squeezed.bytes, squeezed.bytes + static_cast<size_t>(c.width) * squeezed.rows),
                squeezedByHand(reference, c.text, c.textHeight, c.width))
                << c.text;
        }
    // More widths than a size keeps: the first ones come back the same.
    font.setTextHeight(14);
    reference.setTextHeight(14);
    const int natural = font.textWidth("Select All Null");
    ASSERT_GT(natural, 70);
    for (int round = 0; round < 2; ++round)
        for (int width = 1; width < natural; width += 1 + round * 40) {
            const emu::Coverage squeezed = font.squeezedText("Select All Null", width);
            ASSERT_EQ(squeezed.width, width);
            EXPECT_EQ(std::vector<uint8_t>(squeezed.bytes, squeezed.bytes + static_cast<size_t>(width) * squeezed.rows),
                      squeezedByHand(reference, "Select All Null", 14, width))
                << width;
        }
    EXPECT_EQ(font.squeezedText("Add", font.textWidth("Add")).bytes, nullptr) << "a text that fits is not squeezed";
}

TEST(FontCache, StaysWithinItsBudgetAndRedrawsSizesItLetGo) {
    emu::Font font;
    UncachedFont reference;
    ASSERT_TRUE(font.loaded() && reference.loaded());
    const std::string all = everyByte();
    emu::Raster scratch(kWidth, kHeight);
    // The largest size alone, every glyph drawn.
    font.setTextHeight(300);
    scratch.blendText(font, all, 0, 0, kInk, {0, 0, 1, 1});
    const size_t largest = font.cachedBytes();
    EXPECT_GT(largest, size_t{1} << 20);
    size_t everySize = largest;
    for (int textHeight = 290; textHeight >= 200; textHeight -= 10) {
        font.setTextHeight(textHeight);
        const size_t before = font.cachedBytes();
        scratch.blendText(font, all, 0, 0, kInk, {0, 0, 1, 1});
        everySize += font.cachedBytes() - before;
        EXPECT_LE(font.cachedBytes(), emu::Font::kCacheBudget + largest) << textHeight;
    }
    EXPECT_LT(font.cachedBytes(), everySize) << "sizes used longest ago are let go";
    // Sizes dropped from the cache come back the same.
    compareAtHeight(font, reference, 300);
    compareAtHeight(font, reference, 14);
}

} // namespace
