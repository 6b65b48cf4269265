// Clipped drawing into RGBA buffers. Boxes and copies are intersected with
// the raster once; lines and text test every pixel.
#include "ui/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/font.h"

namespace emu {

namespace {
constexpr uint8_t kOpaque = 255;

// The part of [start, start + length) inside [0, limit), as begin and end.
void clipSpan(long start, long length, long limit, long &begin, long &end) {
    begin = std::max(0L, start);
    end = std::min(limit, start + std::max(0L, length));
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

Raster::Raster(int width, int height, Rgb fill) { resize(width, height, fill); }

void Raster::resize(int width, int height, Rgb fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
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

void Raster::fillBox(int x, int y, int w, int h, Rgb colour) {
    long left, right, top, bottom;
    clipSpan(x, w, width_, left, right);
    clipSpan(y, h, height_, top, bottom);
    if (left >= right || top >= bottom) return;
    const uint8_t pixel[4] = {colour.r, colour.g, colour.b, kOpaque};
    const size_t stride = static_cast<size_t>(width_) * 4;
    uint8_t *first = &pixels_[static_cast<size_t>(top) * stride + static_cast<size_t>(left) * 4];
    for (long column = left; column < right; ++column) std::memcpy(first + (column - left) * 4, pixel, 4);
    const size_t span = static_cast<size_t>(right - left) * 4;
    for (long row = top + 1; row < bottom; ++row)
        std::memcpy(first + static_cast<size_t>(row - top) * stride, first, span);
    forgetTexts(left, top, right, bottom);
}

void Raster::forgetTexts(long left, long top, long right, long bottom) {
    std::erase_if(texts_,
                  [&](const TextRun &run) { return run.x >= left && run.x < right && run.y >= top && run.y < bottom; });
}

void Raster::line(int x1, int y1, int x2, int y2, Rgb colour) {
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
    bool inked = false;
    font.render(text, x, y, [&](int px, int py, uint8_t coverage) {
        if (!contains(px, py)) return;
        blend(px, py, colour, coverage);
        inked = true;
    });
    if (inked || (!font.loaded() && contains(x, y))) texts_.push_back({std::string(text), x, y, colour});
}

void copyRect(const Raster &source, int srcX, int srcY, Raster &target, int dstX, int dstY, int w, int h) {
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
