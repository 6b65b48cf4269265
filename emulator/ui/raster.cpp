// Clipped drawing into RGBA buffers. Boxes, copies, rows, columns and each
// glyph of a text are intersected with the raster once; slanted lines test
// every pixel.
#include "ui/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Glyph rows narrower than 16 pixels (all of them at small text heights) go
// eight pixels at a time where the processor has AVX2; the build itself
// assumes no more than SSE2, so that path is chosen when the program runs.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TESSARUNE_BLEND_AVX2 1
#include <immintrin.h>
#else
#define TESSARUNE_BLEND_AVX2 0
#endif

#include "ui/font.h"
#include "ui/pixel_loops.h"

namespace emu {

namespace {
constexpr uint8_t kOpaque = 255;

// The part of [start, start + length) inside [0, limit), as begin and end.
void clipSpan(long start, long length, long limit, long &begin, long &end) {
    begin = std::max(0L, start);
    end = std::min(limit, start + std::max(0L, length));
}

// (v + 127) / 255 for v up to 255 * 255, without a division.
inline unsigned mixRounded(unsigned v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// One pixel as Raster::blend mixes it.
inline void blendPixel(uint8_t *q, unsigned over, Rgb colour) {
    const unsigned under = 255 - over;
    q[0] = static_cast<uint8_t>(mixRounded(colour.r * over + q[0] * under));
    q[1] = static_cast<uint8_t>(mixRounded(colour.g * over + q[1] * under));
    q[2] = static_cast<uint8_t>(mixRounded(colour.b * over + q[2] * under));
    q[3] = kOpaque;
}

// Blends `colour` over `count` pixels by their coverage bytes, as
// Raster::blend does each; answers whether any coverage was not 0. Where SSE2
// is at hand the pixels go four at a time: coverage 0 blends to the pixel as
// it is and 255 to `colour`, so short spans (small glyphs) need no test, and
// in long ones runs of either (the outside and the inside of large glyphs)
// are skipped or set sixteen at a time. Where `writable` goes past `count`,
// the coverage from `count` to `writable` is 0 and those pixels may be
// written too, which lets the blocks run on past `count`.
TESSARUNE_PIXEL_LOOP unsigned blendSpan(uint8_t *p, const uint8_t *coverage, long count, long writable, Rgb colour) {
    uint32_t any = 0;
    long i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i ink = _mm_setr_epi16(colour.r, colour.g, colour.b, kOpaque, colour.r, colour.g, colour.b, kOpaque);
    const __m128i solid = _mm_packus_epi16(ink, ink), allSet = _mm_cmpeq_epi8(zero, zero);
    auto mix = [&](__m128i below, __m128i by) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(ink, by), _mm_mullo_epi16(below, _mm_sub_epi16(full, by)));
        // (v + 128) * 257 >> 16 is (v + 127) / 255 for every v here.
        return _mm_mulhi_epu16(_mm_add_epi16(v, half), by257);
    };
    // Coverage bytes widened to 16-bit lanes, each twice; unpacking that by
    // 32 bits puts each pixel's coverage in its four lanes.
    auto spread = [&](uint32_t coverageBytes) {
        __m128i over = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(coverageBytes)), zero);
        return _mm_unpacklo_epi16(over, over);
    };
    auto blendFour = [&](long at, uint32_t four) {
        __m128i *pixels = reinterpret_cast<__m128i *>(p + at * 4);
        const __m128i over = spread(four), under = _mm_loadu_si128(pixels);
        _mm_storeu_si128(pixels, _mm_packus_epi16(mix(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi32(over, over)),
                                                  mix(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi32(over, over))));
    };
    auto coverageAt = [&](long at) {
        uint32_t four;
        std::memcpy(&four, coverage + at, sizeof four);
        return four;
    };
    if (count < 16) {
        for (; i < count && i + 4 <= writable; i += 4) {
            const uint32_t four = coverageAt(i);
            any |= four;
            blendFour(i, four);
        }
    }
    while (i < count) {
        if (i + 16 <= count) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(coverage + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xffff) {
                i += 16;
                continue;
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, allSet)) == 0xffff) {
                for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + (i + 4 * k) * 4), solid);
                any = 1;
                i += 16;
                continue;
            }
        }
        if (i + 4 > writable) break;
        const uint32_t four = coverageAt(i);
        if (four == ~uint32_t{0})
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i * 4), solid);
        else if (four != 0)
            blendFour(i, four);
        any |= four;
        i += 4;
    }
    if (i + 2 <= count) { // at most three left
        const uint32_t two = coverage[i] | static_cast<uint32_t>(coverage[i + 1]) << 8;
        if (two != 0) {
            any = 1;
            __m128i *pixels = reinterpret_cast<__m128i *>(p + i * 4);
            const __m128i over = spread(two), under = _mm_loadl_epi64(pixels);
            const __m128i mixed = mix(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi32(over, over));
            _mm_storel_epi64(pixels, _mm_packus_epi16(mixed, mixed));
        }
        i += 2;
    }
#endif
    for (; i < count; ++i) {
        if (coverage[i] == 0) continue;
        blendPixel(p + i * 4, coverage[i], colour);
        any = 1;
    }
    return any;
}

bool wideLoopsWanted = true; // setWidePixelLoops

#if TESSARUNE_BLEND_AVX2
bool wideLoops() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have && wideLoopsWanted;
}

// blendSpan's mix of `ink` over `below` by `by`, on 16 lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i mixEight(__m256i ink, __m256i below, __m256i by) {
    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(ink, by),
                                       _mm256_mullo_epi16(below, _mm256_sub_epi16(_mm256_set1_epi16(255), by)));
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// `rows` rows of `count` pixels, as blendSpan blends each: the same sums in
// lanes twice as wide, so a row of up to eight pixels (with its padding) is
// one step, then four, then (where the clip ends the padding) one at a time.
__attribute__((target("avx2"))) TESSARUNE_PIXEL_LOOP unsigned blendNarrowRows(uint8_t *p, size_t stride,
                                                                              const uint8_t *coverage,
                                                                              size_t coverageStride, long rows,
                                                                              long count, long writable, Rgb colour) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ink = _mm256_setr_epi16(colour.r, colour.g, colour.b, kOpaque, colour.r, colour.g, colour.b, kOpaque,
                                          colour.r, colour.g, colour.b, kOpaque, colour.r, colour.g, colour.b, kOpaque);
    // Unpacking works within each 128-bit half: the low unpack holds pixels
    // 0, 1 and 4, 5, the high one 2, 3 and 6, 7. These shuffles put each of
    // those pixels' coverage bytes in its four 16-bit lanes (-1 makes a 0).
    const __m256i spreadLow = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, //
                                               4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, //
                                                6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    // Four pixels widened whole (not by halves): pixels 0, 1 in the low half, 2, 3 in the high one.
    const __m256i spreadFour = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, //
                                                2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1);
    unsigned any = 0;
    for (long row = 0; row < rows; ++row, p += stride, coverage += coverageStride) {
        long i = 0;
        for (; i < count && i + 8 <= writable; i += 8) {
            uint64_t eight;
            std::memcpy(&eight, coverage + i, sizeof eight);
            any |= eight != 0 ? 1 : 0;
            const __m256i over = _mm256_set1_epi64x(static_cast<long long>(eight));
            __m256i *pixels = reinterpret_cast<__m256i *>(p + i * 4);
            const __m256i under = _mm256_loadu_si256(pixels);
            _mm256_storeu_si256(
                pixels, _mm256_packus_epi16(
                            mixEight(ink, _mm256_unpacklo_epi8(under, zero), _mm256_shuffle_epi8(over, spreadLow)),
                            mixEight(ink, _mm256_unpackhi_epi8(under, zero), _mm256_shuffle_epi8(over, spreadHigh))));
        }
        if (i < count && i + 4 <= writable) {
            uint32_t four;
            std::memcpy(&four, coverage + i, sizeof four);
            any |= four != 0 ? 1 : 0;
            const __m128i over = _mm_set1_epi32(static_cast<int>(four));
            __m128i *pixels = reinterpret_cast<__m128i *>(p + i * 4);
            const __m128i under = _mm_loadu_si128(pixels);
            const __m256i mixed = mixEight(ink, _mm256_cvtepu8_epi16(under),
                                           _mm256_shuffle_epi8(_mm256_set_m128i(over, over), spreadFour));
            _mm_storeu_si128(pixels,
                             _mm_packus_epi16(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1)));
            i += 4;
        }
        for (; i < count; ++i) {
            if (coverage[i] == 0) continue;
            blendPixel(p + i * 4, coverage[i], colour);
            any = 1;
        }
    }
    return any;
}
#endif

// `count` pixels of one colour from `p`, stored four at a time: spans are
// rows of boxes and lines, short enough that calls of memcpy would cost more
// than the stores.
TESSARUNE_PIXEL_LOOP void fillSpan(uint8_t *p, size_t count, Rgb colour) {
    const uint8_t pixel[4] = {colour.r, colour.g, colour.b, kOpaque};
    size_t i = 0;
#if defined(__SSE2__)
    uint32_t bits;
    std::memcpy(&bits, pixel, sizeof bits);
    const __m128i four = _mm_set1_epi32(static_cast<int>(bits));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i * 4), four);
#endif
    for (; i < count; ++i) std::memcpy(p + i * 4, pixel, 4);
}

// Liang-Barsky: shortens the segment a-b to the box; false when it misses it.
bool clipSegment(double &ax, double &ay, double &bx, double &by, double left, double top, double right, double bottom) {
    const double dx = bx - ax, dy = by - ay;
    double enter = 0, leave = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double r = q / p;
        if (p < 0) {
            if (r > leave) return false;
            enter = std::max(enter, r);
        } else {
            if (r < enter) return false;
            leave = std::min(leave, r);
        }
        return true;
    };
    if (!edge(-dx, ax - left) || !edge(dx, right - ax) || !edge(-dy, ay - top) || !edge(dy, bottom - ay)) return false;
    const double startX = ax, startY = ay;
    bx = startX + leave * dx;
    by = startY + leave * dy;
    ax = startX + enter * dx;
    ay = startY + enter * dy;
    return true;
}
} // namespace

void setWidePixelLoops(bool on) { wideLoopsWanted = on; }

Raster::Raster(int width, int height, Rgb fill) { resize(width, height, fill); }

void Raster::resize(int width, int height, Rgb fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // The fill writes every byte; a panel set to the size it has costs one
    // pass, not two.
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    texts_.clear();
    fillBox(0, 0, width_, height_, fill);
}

Rgb Raster::pixel(int x, int y) const {
    if (!contains(x, y)) return kUnknownColour;
    const uint8_t *p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
}

void Raster::plot(int x, int y, Rgb colour) {
    if (!contains(x, y)) return;
    uint8_t *p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = kOpaque;
}

void Raster::blend(int x, int y, Rgb colour, uint8_t coverage) {
    if (!contains(x, y)) return;
    uint8_t *p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    auto mix = [coverage](uint8_t under, uint8_t over) {
        return static_cast<uint8_t>((over * coverage + under * (255 - coverage) + 127) / 255);
    };
    p[0] = mix(p[0], colour.r);
    p[1] = mix(p[1], colour.g);
    p[2] = mix(p[2], colour.b);
    p[3] = kOpaque;
}

TESSARUNE_PIXEL_LOOP void Raster::fillBox(int x, int y, int w, int h, Rgb colour) {
    long left, right, top, bottom;
    clipSpan(x, w, width_, left, right);
    clipSpan(y, h, height_, top, bottom);
    if (left >= right || top >= bottom) return;
    const size_t stride = static_cast<size_t>(width_) * 4;
    uint8_t *first = &pixels_[static_cast<size_t>(top) * stride + static_cast<size_t>(left) * 4];
    fillSpan(first, static_cast<size_t>(right - left), colour);
    const size_t span = static_cast<size_t>(right - left) * 4;
    for (long row = top + 1; row < bottom; ++row)
        std::memcpy(first + static_cast<size_t>(row - top) * stride, first, span);
    forgetTexts(left, top, right, bottom);
}

void Raster::forgetTexts(long left, long top, long right, long bottom) {
    std::erase_if(texts_,
                  [&](const TextRun &run) { return run.x >= left && run.x < right && run.y >= top && run.y < bottom; });
}

TESSARUNE_PIXEL_LOOP void Raster::line(int x1, int y1, int x2, int y2, Rgb colour) {
    // Rows and columns (every frame and bevel) are written as spans: the same
    // pixels as the steps below, without a test per pixel.
    if (y1 == y2 || x1 == x2) {
        long left = std::max(0, std::min(x1, x2)), right = std::min<long>(width_ - 1L, std::max(x1, x2));
        long top = std::max(0, std::min(y1, y2)), bottom = std::min<long>(height_ - 1L, std::max(y1, y2));
        if (left > right || top > bottom) return;
        const size_t stride = static_cast<size_t>(width_) * 4;
        uint8_t *row = pixels_.data() + static_cast<size_t>(top) * stride + static_cast<size_t>(left) * 4;
        for (long y = top; y <= bottom; ++y, row += stride)
            fillSpan(row, static_cast<size_t>(right - left + 1), colour);
        return;
    }
    // Far-off end points are first moved onto the raster's edge (one pixel
    // outside it), so that a line between huge coordinates costs no more than
    // one across the raster. Lines whose end points lie inside are untouched.
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!contains(x1, y1) || !contains(x2, y2)) {
        if (!clipSegment(ax, ay, bx, by, -1, -1, width_, height_)) return;
    }
    long x = std::lround(ax), y = std::lround(ay);
    const long endX = std::lround(bx), endY = std::lround(by);
    const long dx = std::labs(endX - x), dy = -std::labs(endY - y);
    const long sx = x < endX ? 1 : -1, sy = y < endY ? 1 : -1;
    long error = dx + dy;
    for (;;) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) plot(static_cast<int>(x), static_cast<int>(y), colour);
        if (x == endX && y == endY) return;
        long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void Raster::border(int x, int y, int w, int h, bool sunken) {
    if (w <= 0 || h <= 0) return;
    Rgb topLeft = sunken ? bevelDark() : bevelLight();
    Rgb bottomRight = sunken ? bevelLight() : bevelDark();
    int right = x + w - 1, bottom = y + h - 1;
    line(x, y, right, y, topLeft);
    line(x, y, x, bottom, topLeft);
    line(x, bottom, right, bottom, bottomRight);
    line(right, y, right, bottom, bottomRight);
}

void Raster::text(Font &font, std::string_view text, int x, int y, Rgb colour) {
    bool inked = blendText(font, text, x, y, colour, {0, 0, width_, height_});
    if (inked || (!font.loaded() && contains(x, y))) texts_.push_back({std::string(text), x, y, colour});
}

bool Raster::blendText(Font &font, std::string_view text, int x, int y, Rgb colour, const PixelBox &clip) {
    if (std::max(0, clip.left) >= std::min(width_, clip.right) ||
        std::max(0, clip.top) >= std::min(height_, clip.bottom))
        return false;
    bool inked = false;
    for (const PlacedCoverage &glyph : font.placedGlyphs(text, x, y))
        inked = blendCoverage(glyph, colour, clip) || inked;
    return inked;
}

TESSARUNE_PIXEL_LOOP bool Raster::blendCoverage(const PlacedCoverage &image, Rgb colour, const PixelBox &clip) {
    const long left = std::max(0, clip.left), top = std::max(0, clip.top);
    const long right = std::min(width_, clip.right), bottom = std::min(height_, clip.bottom);
    const long firstRow = std::max(0L, top - image.top), endRow = std::min<long>(image.rows, bottom - image.top);
    const long firstColumn = std::max(0L, left - image.left);
    const long endColumn = std::min<long>(image.width, right - image.left);
    if (firstRow >= endRow || firstColumn >= endColumn) return false;
    // The padding after each row may be blended too (it changes nothing)
    // where it lies inside the clip.
    const long writable = std::min<long>(image.stride, right - image.left) - firstColumn;
    const size_t stride = static_cast<size_t>(width_) * 4;
    const long count = endColumn - firstColumn;
    uint8_t *first = &pixels_[static_cast<size_t>(image.top + firstRow) * stride +
                              static_cast<size_t>(image.left + firstColumn) * 4];
    const uint8_t *from = image.coverage + firstRow * image.stride + firstColumn;
#if TESSARUNE_BLEND_AVX2
    if (count < 16 && wideLoops())
        return blendNarrowRows(first, stride, from, static_cast<size_t>(image.stride), endRow - firstRow, count,
                               writable, colour) != 0;
#endif
    unsigned inked = 0;
    for (long row = firstRow; row < endRow; ++row, first += stride, from += image.stride)
        inked |= blendSpan(first, from, count, writable, colour);
    return inked != 0;
}

TESSARUNE_PIXEL_LOOP void copyRect(const Raster &source, int srcX, int srcY, Raster &target, int dstX, int dstY, int w,
                                   int h) {
    if (w <= 0 || h <= 0) return;
    // Clip the box against the source, then against the target, moving both
    // corners together.
    long sx = srcX, sy = srcY, dx = dstX, dy = dstY, width = w, height = h;
    auto trim = [](long &a, long &b, long &length, long limitA, long limitB) {
        long shift = std::max({0L, -a, -b});
        a += shift;
        b += shift;
        length -= shift;
        length = std::min({length, limitA - a, limitB - b});
    };
    trim(sx, dx, width, source.width(), target.width());
    trim(sy, dy, height, source.height(), target.height());
    if (width <= 0 || height <= 0) return;
    if (&source == &target) {
        Raster copy = source;
        copyRect(copy, srcX, srcY, target, dstX, dstY, w, h);
        return;
    }
    const size_t sourceStride = static_cast<size_t>(source.width()) * 4;
    const size_t targetStride = static_cast<size_t>(target.width()) * 4;
    for (long row = 0; row < height; ++row)
        std::memcpy(&target.pixels_[static_cast<size_t>(dy + row) * targetStride + static_cast<size_t>(dx) * 4],
                    &source.pixels_[static_cast<size_t>(sy + row) * sourceStride + static_cast<size_t>(sx) * 4],
                    static_cast<size_t>(width) * 4);
    target.forgetTexts(dx, dy, dx + width, dy + height);
    for (const TextRun &run : source.texts_)
        if (run.x >= sx && run.x < sx + width && run.y >= sy && run.y < sy + height)
            target.texts_.push_back(
                {run.text, static_cast<int>(run.x - sx + dx), static_cast<int>(run.y - sy + dy), run.colour});
}

} // namespace emu
