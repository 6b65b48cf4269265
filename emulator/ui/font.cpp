// FreeType glue and the glyph cache. Advances are summed in 26.6 fixed point
// and rounded once, so a text's width does not depend on how it is split.
// A glyph is loaded at most twice per size: hinted for its advance, and
// rendered for its bitmap (with the advance it then has), because a load can
// fail in one mode and not the other and each path skips the glyphs that fail.
#include "ui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/pixel_loops.h"

namespace emu {

namespace {
constexpr int kDefaultTextHeight = 14;
constexpr int kFallbackAdvance = 7;
// Squeezed button labels kept per size: a panel's worth; when they are all
// taken, the size's squeezed labels are dropped together.
constexpr size_t kSqueezedTexts = 64;
constexpr size_t kFirstBytes = 4096;

FT_Face faceOf(void *face) { return static_cast<FT_Face>(face); }

// One row of a text's cell, `columns` bytes: each glyph's ink on that row
// where it lies inside; where glyphs overlap, the later one's ink replaces
// the earlier one's.
TESSARUNE_PIXEL_LOOP void inkRow(uint8_t *line, long columns, long row, const std::vector<PlacedCoverage> &glyphs) {
    std::fill(line, line + columns, uint8_t{0});
    for (const PlacedCoverage &glyph : glyphs) {
        if (row < glyph.top || row >= glyph.top + glyph.rows) continue;
        const uint8_t *from = glyph.coverage + (row - glyph.top) * glyph.stride;
        const long firstColumn = std::max(0L, -glyph.left);
        const long endColumn = std::min<long>(glyph.width, columns - glyph.left);
        for (long column = firstColumn; column < endColumn; ++column)
            if (from[column] != 0) line[glyph.left + column] = from[column];
    }
}

// Each of the `width` bytes of `out` the average of the row's columns that
// fall on it.
TESSARUNE_PIXEL_LOOP void averageColumns(const uint8_t *line, long natural, long width, uint8_t *out) {
    for (long tx = 0; tx < width; ++tx) {
        long from = tx * natural / width, to = std::max(from + 1, (tx + 1) * natural / width);
        long sum = 0;
        for (long px = from; px < to; ++px) sum += line[px];
        out[tx] = static_cast<uint8_t>(std::min(255L, sum / (to - from)));
    }
}

// Calls `plot` with each inked pixel of the glyph inside `clip`, row by row.
TESSARUNE_PIXEL_LOOP void plotGlyph(const PlacedCoverage &glyph, const PixelBox &clip,
                                    const std::function<void(int, int, uint8_t)> &plot) {
    const long firstRow = std::max(0L, clip.top - glyph.top);
    const long endRow = std::min<long>(glyph.rows, clip.bottom - glyph.top);
    const long firstColumn = std::max(0L, clip.left - glyph.left);
    const long endColumn = std::min<long>(glyph.width, clip.right - glyph.left);
    for (long row = firstRow; row < endRow; ++row) {
        const uint8_t *line = glyph.coverage + row * glyph.stride;
        for (long column = firstColumn; column < endColumn; ++column)
            if (line[column] != 0)
                plot(static_cast<int>(glyph.left + column), static_cast<int>(glyph.top + row), line[column]);
    }
}
} // namespace

struct Font::Glyph {
    bool known = false;  // loaded, or tried and failed
    bool loaded = false; // FreeType loaded it
    long advance = 0;    // 26.6
    int left = 0, top = 0, width = 0, rows = 0;
    // Its rows in the size's glyph bytes from `offset`, each `width` bytes
    // padded with 0 to `stride`, a multiple of 4 (as a raster blends them).
    int stride = 0;
    size_t offset = 0;
};

// One pixel size's glyphs and squeezed labels. Their bytes live in two
// buffers, taken when the size is, so that every size holds the same few
// allocations however many glyphs it has: a size that replaces another in
// the cache frees as many as it takes (a fuzz target would otherwise see
// more allocations than frees, and look for a leak).
struct Font::SizeCache {
    // Text heights that share a pixel size have cells of other heights and
    // ascents, so the height is part of the key.
    struct Squeezed {
        std::string text;
        int width, textHeight;
        size_t offset; // in squeezedBytes
    };
    explicit SizeCache(FT_UInt pixels) : pixels(pixels) {
        // Room for a few dozen glyphs: taken once, written as glyphs come.
        glyphBytes.reserve(std::max<size_t>(kFirstBytes, size_t{32} * pixels * pixels));
        squeezedBytes.reserve(kFirstBytes);
        squeezed.reserve(kSqueezedTexts);
    }
    size_t bytes() const {
        return sizeof(SizeCache) + glyphBytes.capacity() + squeezedBytes.capacity() +
               squeezed.capacity() * sizeof(Squeezed);
    }

    FT_UInt pixels;
    std::array<Glyph, 256> measures; // FT_LOAD_DEFAULT
    std::array<Glyph, 256> images;   // FT_LOAD_RENDER
    std::vector<uint8_t> glyphBytes, squeezedBytes;
    std::vector<Squeezed> squeezed;
};

namespace {

constexpr char kFontFamily[] = "DejaVu Sans";

// DejaVu Sans Book as fontconfig knows it; empty when it knows none.
// fontconfig answers every query with its best match, so a match of
// another family (which would measure and draw otherwise) is no answer.
std::string familyFile() {
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return {};
    std::string file;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("DejaVu Sans:style=Book"));
    if (pattern != nullptr && FcConfigSubstitute(config, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(config, pattern, &result);
        FcChar8 *family = nullptr, *path = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char *>(family), kFontFamily) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char *>(path);
        if (match != nullptr) FcPatternDestroy(match);
    }
    if (pattern != nullptr) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

} // namespace

std::string fontPath() {
    if (const char *path = std::getenv("TESSARUNE_FONT"); path != nullptr && *path) return path;
    static const std::string found = familyFile();
    return found;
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
    if (path.empty()) {
        error_ = std::string("the panel font ") + kFontFamily +
                 " is not installed (fontconfig finds none; on Debian: apt-get install fonts-dejavu-core); "
                 "TESSARUNE_FONT may name its file";
        return;
    }
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        bool named = std::getenv("TESSARUNE_FONT") != nullptr && *std::getenv("TESSARUNE_FONT");
        error_ = path + ": cannot load the panel font" + (named ? " (named by TESSARUNE_FONT)" : "");
        return;
    }
    face_ = face;
    sizes_.reserve(kCachedSizes + 1);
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
    if (pixels == 0) pixels = 1;
    FT_Set_Pixel_Sizes(face, 0, pixels);
    // Centre the font's own line in the requested one.
    int fontAscent = static_cast<int>(face->size->metrics.ascender >> 6);
    int fontLine = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    ascent_ = fontAscent + (textHeight_ - fontLine) / 2;

    auto same = std::find_if(sizes_.begin(), sizes_.end(), [&](const auto &size) { return size->pixels == pixels; });
    if (same == sizes_.end()) {
        sizes_.insert(sizes_.begin(), std::make_unique<SizeCache>(pixels));
    } else {
        std::rotate(sizes_.begin(), same, same + 1);
    }
    trimCache();
}

void Font::trimCache() {
    size_t total = cachedBytes();
    while (sizes_.size() > 1 && (total > kCacheBudget || sizes_.size() > kCachedSizes)) {
        total -= sizes_.back()->bytes();
        sizes_.pop_back();
    }
}

size_t Font::cachedBytes() const {
    size_t total = 0;
    for (const auto &size : sizes_) total += size->bytes();
    return total;
}

const Font::Glyph &Font::measured(unsigned char byte) {
    Glyph &glyph = sizes_.front()->measures[byte];
    if (glyph.known) return glyph;
    FT_Face face = faceOf(face_);
    glyph.known = true;
    glyph.loaded = FT_Load_Char(face, byte, FT_LOAD_DEFAULT) == 0;
    if (glyph.loaded) glyph.advance = face->glyph->advance.x;
    return glyph;
}

const Font::Glyph &Font::rendered(unsigned char byte) {
    const Glyph &glyph = sizes_.front()->images[byte];
    return glyph.known ? glyph : render(byte);
}

const Font::Glyph &Font::render(unsigned char byte) {
    SizeCache &size = *sizes_.front();
    Glyph &glyph = size.images[byte];
    FT_Face face = faceOf(face_);
    glyph.known = true;
    glyph.loaded = FT_Load_Char(face, byte, FT_LOAD_RENDER) == 0;
    if (!glyph.loaded) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    glyph.advance = slot->advance.x;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.stride = (glyph.width + 3) & ~3;
    glyph.offset = size.glyphBytes.size();
    size.glyphBytes.resize(glyph.offset + static_cast<size_t>(glyph.stride) * bitmap.rows, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row)
        std::memcpy(size.glyphBytes.data() + glyph.offset + static_cast<size_t>(row) * glyph.stride,
                    bitmap.buffer + static_cast<long>(row) * bitmap.pitch, bitmap.width);
    return glyph;
}

int Font::textWidth(std::string_view text) {
    if (face_ == nullptr) return kFallbackAdvance * static_cast<int>(text.size());
    long advance = 0;
    for (unsigned char byte : text) {
        const Glyph &glyph = measured(byte);
        if (glyph.loaded) advance += glyph.advance;
    }
    return static_cast<int>((advance + 32) >> 6);
}

const std::vector<PlacedCoverage> &Font::placedGlyphs(std::string_view text, int x, int y) {
    placed_.clear();
    if (face_ == nullptr) return placed_;
    const long baseline = static_cast<long>(y) + ascent_;
    const std::vector<uint8_t> &bytes = sizes_.front()->glyphBytes;
    // A glyph loaded on the way may move the bytes of those placed before
    // it; then they are placed again, every glyph now at hand.
    const uint8_t *start;
    do {
        start = bytes.data();
        placed_.clear();
        long penX = static_cast<long>(x) << 6;
        for (unsigned char byte : text) {
            const Glyph &glyph = rendered(byte);
            if (!glyph.loaded) continue;
            if (glyph.width > 0 && glyph.rows > 0)
                placed_.push_back({bytes.data() + glyph.offset, ((penX + 32) >> 6) + glyph.left, baseline - glyph.top,
                                   glyph.width, glyph.rows, glyph.stride});
            penX += glyph.advance;
        }
    } while (start != bytes.data());
    return placed_;
}

void Font::placeGlyphs(std::string_view text, int x, int y, const std::function<void(const PlacedCoverage &)> &draw) {
    for (const PlacedCoverage &glyph : placedGlyphs(text, x, y)) draw(glyph);
}

Coverage Font::squeezedText(std::string_view text, int width) {
    if (face_ == nullptr || width <= 0) return {};
    const int natural = textWidth(text);
    if (natural <= width) return {};
    SizeCache &size = *sizes_.front();
    const int rows = textHeight_ + 4, columns = natural + 4;
    for (const SizeCache::Squeezed &entry : size.squeezed)
        if (entry.width == width && entry.textHeight == textHeight_ && entry.text == text)
            return {size.squeezedBytes.data() + entry.offset, width, rows};
    if (size.squeezed.size() == kSqueezedTexts) {
        size.squeezed.clear();
        size.squeezedBytes.clear();
    }
    // The cell is worked out a row at a time.
    const std::vector<PlacedCoverage> &glyphs = placedGlyphs(text, 0, 0);
    std::vector<uint8_t> line(static_cast<size_t>(columns));
    const size_t offset = size.squeezedBytes.size();
    size.squeezedBytes.resize(offset + static_cast<size_t>(width) * static_cast<size_t>(rows));
    for (long row = 0; row < rows; ++row) {
        inkRow(line.data(), columns, row, glyphs);
        averageColumns(line.data(), natural, width, size.squeezedBytes.data() + offset + row * width);
    }
    size.squeezed.push_back({std::string(text), width, textHeight_, offset});
    return {size.squeezedBytes.data() + offset, width, rows};
}

void Font::render(std::string_view text, int x, int y, const PixelBox &clip,
                  const std::function<void(int, int, uint8_t)> &plot) {
    placeGlyphs(text, x, y, [&](const PlacedCoverage &glyph) { plotGlyph(glyph, clip, plot); });
}

void Font::render(std::string_view text, int x, int y, const std::function<void(int, int, uint8_t)> &plot) {
    render(text, x, y, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, plot);
}

} // namespace emu
