// A screen's panel font: DejaVu Sans rasterised with FreeType at the size
// whose line height is the display's text height. Advances and coverage
// bitmaps are kept per pixel size, each glyph loaded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// A box of pixels, right and bottom excluded.
struct PixelBox {
    int left, top, right, bottom;
};

// Coverage bytes where they land: `rows` rows of `width` bytes, `stride`
// bytes apart, the top-left one at (left, top). Bytes from `width` to `stride`
// are 0.
struct PlacedCoverage {
    const uint8_t *coverage;
    long left, top;
    int width, rows, stride;
};

// A coverage image: `rows` rows of `width` bytes.
struct Coverage {
    const uint8_t *bytes = nullptr;
    int width = 0, rows = 0;
};

class Font {
  public:
    // Loads the font file (fontPath()) at the default text height of 14.
    Font();
    ~Font();

    // False when the font file could not be loaded; widths then count 7
    // pixels a byte and nothing is drawn. Commands that draw or lay out
    // refuse to run without it (error() says why).
    bool loaded() const { return face_ != nullptr; }
    const std::string &error() const { return error_; }

    // Height in pixels of a line of text, and the baseline's distance from
    // the top of the line.
    void setTextHeight(int textHeight);
    int textHeight() const { return textHeight_; }
    int ascent() const { return ascent_; }

    // Width in pixels of the text. Bytes are taken as Latin-1 characters, so
    // any 8-bit name measures and draws deterministically.
    int textWidth(std::string_view text);

    // Each glyph of the text that has a bitmap, in order, the top of the
    // text cell at `y`. The list and its bytes stay valid until the font
    // next draws, measures or changes size.
    const std::vector<PlacedCoverage> &placedGlyphs(std::string_view text, int x, int y);
    // Calls `draw` with each of them; `draw` must not use the font.
    void placeGlyphs(std::string_view text, int x, int y, const std::function<void(const PlacedCoverage &)> &draw);

    // Calls `plot` with every pixel the text covers inside `clip`, the top of
    // the text cell at `y`, and the coverage 1..255: glyph by glyph, each row
    // by row. Pixels outside `clip` are not visited; `plot` must not use the
    // font.
    void render(std::string_view text, int x, int y, const PixelBox &clip,
                const std::function<void(int, int, uint8_t)> &plot);
    void render(std::string_view text, int x, int y, const std::function<void(int, int, uint8_t)> &plot);

    // The text squeezed into `width` columns (fewer than its own width), as
    // a condensed face would draw it: its coverage in a cell of textHeight()
    // + 4 rows and textWidth() + 4 columns, the text at the cell's top left,
    // each of the `width` columns the average of the cell's columns that fall
    // on it. Kept with the size's glyphs; the bytes stay valid until the font
    // next draws, measures or changes size. No bytes for a text that fits.
    Coverage squeezedText(std::string_view text, int width);

    // Bytes held by the glyph cache: at most kCacheBudget, or more only by
    // what the size in use holds, in at most kCachedSizes sizes. Sizes used
    // longest ago are let go first.
    size_t cachedBytes() const;
    static constexpr size_t kCacheBudget = size_t{32} << 20;
    static constexpr size_t kCachedSizes = 16;

    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

  private:
    struct Glyph;
    struct SizeCache;
    const Glyph &measured(unsigned char byte);
    const Glyph &rendered(unsigned char byte);
    const Glyph &render(unsigned char byte);
    void trimCache();

    void *library_ = nullptr; // FT_Library
    void *face_ = nullptr;    // FT_Face
    std::string error_;
    int textHeight_ = 0;
    int ascent_ = 0;
    // Most recently used first; the front one is the face's current size.
    std::vector<std::unique_ptr<SizeCache>> sizes_;
    std::vector<PlacedCoverage> placed_; // placedGlyphs' answer
};

// The font file: TESSARUNE_FONT if set, else DejaVu Sans (Book) as
// fontconfig finds it (the Debian package fonts-dejavu-core), looked up once
// per process; empty when fontconfig knows no DejaVu Sans.
std::string fontPath();

} // namespace emu
