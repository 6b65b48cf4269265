// FreeType glue. Advances are summed in 26.6 fixed point and rounded once, so
// a text's width does not depend on how it is split.
#include "ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>

namespace emu {

namespace {
constexpr int kDefaultTextHeight = 14;
constexpr int kFallbackAdvance = 7;

FT_Face faceOf(void *face) { return static_cast<FT_Face>(face); }
} // namespace

std::string fontPath() {
    if (const char *path = std::getenv("TESSARUNE_FONT"); path != nullptr && *path) return path;
    return std::string(TESSARUNE_FONT_DIR) + "/DejaVuSans.ttf";
}

Font::Font() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error_ = "FreeType could not start";
        return;
    }
    library_ = library;
    FT_Face face = nullptr;
    std::string path = fontPath();
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        error_ = path + ": cannot load the panel font";
        return;
    }
    face_ = face;
    setTextHeight(kDefaultTextHeight);
}

Font::~Font() {
    if (face_ != nullptr) FT_Done_Face(faceOf(face_));
    if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

void Font::setTextHeight(int textHeight) {
    textHeight_ = textHeight > 1 ? textHeight : 1;
    if (face_ == nullptr) {
        ascent_ = textHeight_ * 3 / 4;
        return;
    }
    FT_Face face = faceOf(face_);
    double lineUnits = static_cast<double>(face->ascender - face->descender);
    auto pixels = static_cast<FT_UInt>(std::lround(textHeight_ * face->units_per_EM / lineUnits));
    FT_Set_Pixel_Sizes(face, 0, pixels > 0 ? pixels : 1);
    // Centre the font's own line in the requested one.
    int fontAscent = static_cast<int>(face->size->metrics.ascender >> 6);
    int fontLine = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    ascent_ = fontAscent + (textHeight_ - fontLine) / 2;
}

int Font::textWidth(std::string_view text) {
    if (face_ == nullptr) return kFallbackAdvance * static_cast<int>(text.size());
    FT_Face face = faceOf(face_);
    long advance = 0;
    for (unsigned char byte : text) {
        if (FT_Load_Char(face, byte, FT_LOAD_DEFAULT) != 0) continue;
        advance += face->glyph->advance.x;
    }
    return static_cast<int>((advance + 32) >> 6);
}

void Font::render(std::string_view text, int x, int y, const std::function<void(int, int, uint8_t)> &plot) {
    if (face_ == nullptr) return;
    FT_Face face = faceOf(face_);
    long penX = static_cast<long>(x) << 6;
    int baseline = y + ascent_;
    for (unsigned char byte : text) {
        if (FT_Load_Char(face, byte, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap &bitmap = glyph->bitmap;
        int left = static_cast<int>((penX + 32) >> 6) + glyph->bitmap_left;
        int top = baseline - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char *line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column)
                if (line[column] != 0) plot(left + static_cast<int>(column), top + static_cast<int>(row), line[column]);
        }
        penX += glyph->advance.x;
    }
}

} // namespace emu
