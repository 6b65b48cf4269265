// The pixel-icon table. Icons are drawn as pictures below: '#' is a set
// pixel. Only the check mark and the two drag triangles are drawn by the
// widgets; the other entries keep their sizes and have empty bitmaps.
#include "widgets/pixel_icons.h"

#include "host/raster_calls.h"

namespace {

// The array is wrapped in a struct because a function cannot return a bare array by value.
template <int W, int H> struct Bitmap { uint8_t bytes[W * H]; };

// The extra element is the literal's terminating null. A picture with the wrong total of
// characters does not compile, but one row too long and another too short by the same amount does,
// and shifts the pixels between them.
template <int W, int H> constexpr Bitmap<W, H> picture(const char (&art)[W * H + 1]) {
    Bitmap<W, H> bitmap{};
    // Pixels are numbered row by row: the '#' in row 3, column 12 of the check mark is element 3 *
    // 16 + 12 = 60.
    for (int i = 0; i < W * H; ++i) bitmap.bytes[i] = art[i] == '#' ? 1 : 0;
    return bitmap;
}

// clang-format off
constexpr Bitmap<16, 16> kCheckMark = picture<16, 16>(
    "................"
    "................"
    "................"
    "............#..."
    "...........##..."
    "..........##...."
    "...##....##....."
    "...###..##......"
    "....#####......."
    ".....###........"
    "......#........."
    "................"
    "................"
    "................"
    "................"
    "................");

// The row list places this icon by its own constant for the height, 8, so a change of height here
// has to be made there too.
constexpr Bitmap<16, 8> kTriangleUp = picture<16, 8>(
    ".......##......."
    "......####......"
    ".....######....."
    "....########...."
    "...##########..."
    "..############.."
    ".##############."
    "################");

constexpr Bitmap<16, 8> kTriangleDown = picture<16, 8>(
    "################"
    ".##############."
    "..############.."
    "...##########..."
    "....########...."
    ".....######....."
    "......####......"
    ".......##.......");

// clang-format on

constexpr Bitmap<16, 16> kEmptySymbol{};
constexpr Bitmap<15, 8> kEmptyTriangle{};

} // namespace

// The position in this table is the icon's index, so the check mark must stay at 3 and the
// triangles at 7 and 8 to match PixelIconIndex.
const PixelIcon pixelIcons[kPixelIconCount] = {
    {16, 16, kEmptySymbol.bytes},  {16, 16, kEmptySymbol.bytes}, {16, 16, kEmptySymbol.bytes},
    {16, 16, kCheckMark.bytes},    {16, 16, kEmptySymbol.bytes}, {16, 16, kEmptySymbol.bytes},
    {16, 16, kEmptySymbol.bytes},  {16, 8, kTriangleUp.bytes},   {16, 8, kTriangleDown.bytes},
    {15, 8, kEmptyTriangle.bytes}, {16, 16, kEmptySymbol.bytes}, {16, 16, kEmptySymbol.bytes},
    {16, 16, kEmptySymbol.bytes},  {16, 16, kEmptySymbol.bytes},
};

// Clear pixels are skipped, so whatever is already in the raster shows through around the icon.
void drawPixelIcon(LWRasterID raster, int x, int y, int index, int colour) {
    if (index < 0 || index >= kPixelIconCount) return;
    const PixelIcon &icon = pixelIcons[index];
    for (int r = 0; r < icon.height; ++r)
        for (int c = 0; c < icon.width; ++c)
            if (icon.bitmap[r * icon.width + c] != 0) rasterPixel(raster, colour, x + c, y + r);
}
