// A screen's panel font: DejaVu Sans rasterised with FreeType at the size
// whose line height is the display's text height.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace emu {

class Font {
  public:
    // Loads the font file (fontPath()) at the default text height of 14.
    Font();
    ~Font();

    // False when the font file could not be loaded; widths then count 7
    // pixels a byte and nothing is drawn.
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

    // Calls `plot` with every pixel the text covers, the top of the text cell
    // at `y`, and the coverage 1..255.
    void render(std::string_view text, int x, int y, const std::function<void(int, int, uint8_t)> &plot);

    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

  private:
    void *library_ = nullptr; // FT_Library
    void *face_ = nullptr;    // FT_Face
    std::string error_;
    int textHeight_ = 0;
    int ascent_ = 0;
};

// Where the font file is looked for: TESSARUNE_FONT if set, else DejaVu Sans
// from the Debian package fonts-dejavu-core.
std::string fontPath();

} // namespace emu
