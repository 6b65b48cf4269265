// Small one-colour bitmaps drawn pixel by pixel: the check mark and the two
// drag-marker triangles.
#pragma once

#include <cstdint>

#include "lwraster.h"

struct PixelIcon {
    int width;
    int height;
    const uint8_t *bitmap; // width × height bytes, row by row; nonzero = set
};

enum PixelIconIndex { ICON_CHECK = 3, ICON_ARROW_UP = 7, ICON_ARROW_DOWN = 8 };

constexpr int kPixelIconCount = 14;
extern const PixelIcon pixelIcons[kPixelIconCount];

// Every set pixel of icon `index` with its top-left corner at (x, y), row by
// row, left to right; an index outside the table draws nothing.
void drawPixelIcon(LWRasterID raster, int x, int y, int index, int colour);
