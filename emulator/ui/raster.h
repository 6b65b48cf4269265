// RGBA pixel buffers and the drawing the emulator does into them. Every call
// clips to the raster: coordinates outside it, negative ones and sizes larger
// than the raster write nothing outside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/font.h"
#include "ui/palette.h"

namespace emu {

// A text drawn into a raster, as drawText received it: front ends and tests
// read what a panel shows without recognising glyphs.
struct TextRun {
    std::string text;
    int x, y; // top-left corner of the text cell
    Rgb colour;
};

class Raster {
  public:
    // A raster of the given size (negative sizes count as 0), every pixel
    // `fill`, fully opaque.
    Raster(int width, int height, Rgb fill = {0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Changes the size; every pixel becomes `fill`.
    void resize(int width, int height, Rgb fill = {0, 0, 0});

    // The pixel's colour; kUnknownColour outside the raster.
    Rgb pixel(int x, int y) const;
    // Rows top to bottom, 4 bytes R, G, B, A per pixel.
    const uint8_t *rgba() const { return pixels_.data(); }

    void plot(int x, int y, Rgb colour);
    // Mixes `colour` over the pixel by `coverage` (0 leaves it, 255 replaces it).
    void blend(int x, int y, Rgb colour, uint8_t coverage);
    // A filled box; a width or height of 0 or less draws nothing.
    void fillBox(int x, int y, int w, int h, Rgb colour);
    // Both end points included, in any direction.
    void line(int x1, int y1, int x2, int y2, Rgb colour);
    // A one-pixel bevelled frame around the box: light top and left, dark
    // bottom and right when raised; the other way round when sunken.
    void border(int x, int y, int w, int h, bool sunken);
    // Text in `font`, `y` the top of the text cell, anti-aliased over what
    // is there; remembered in texts() when it inked a pixel.
    void text(Font &font, std::string_view text, int x, int y, Rgb colour);
    // The same text's pixels inside `clip` only, blended as `blend` does,
    // without remembering it; true when it inked a pixel.
    bool blendText(Font &font, std::string_view text, int x, int y, Rgb colour, const PixelBox &clip);
    // Coverage bytes blended the same way, inside `clip`.
    bool blendCoverage(const PlacedCoverage &image, Rgb colour, const PixelBox &clip);

    // The texts drawn and still showing, oldest first: a run is forgotten
    // when a box is filled or a copy lands over its corner, and travels with
    // copies whose source box holds its corner.
    const std::vector<TextRun> &texts() const { return texts_; }

  private:
    friend void copyRect(const Raster &, int, int, Raster &, int, int, int, int);
    void forgetTexts(long left, long top, long right, long bottom);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<TextRun> texts_;
};

// Whether glyphs may be blended with the AVX2 loops where the processor has
// them (the default), or only with those every x86-64 has. The pixels are
// the same either way; tests draw both ways to show it.
void setWidePixelLoops(bool on);

// Copies the w × h box at (srcX, srcY) of `source` to (dstX, dstY) of
// `target`, clipped to both. Source and target may be the same raster.
void copyRect(const Raster &source, int srcX, int srcY, Raster &target, int dstX, int dstY, int w, int h);

} // namespace emu
