// The module's calls into the host's "RasterServices": without the service
// (or with an empty slot) a call does nothing and `rasterCreate` yields null.
#pragma once

#include "lwpanel.h"
#include "lwraster.h"

// Whether the host offers raster services at all.
bool rasterServicesPresent();
LWRasterID rasterCreate(int width, int height);
void rasterDestroy(LWRasterID raster);
void rasterPixel(LWRasterID raster, int colour, int x, int y);
void rasterLine(LWRasterID raster, int colour, int x1, int y1, int x2, int y2);
void rasterBox(LWRasterID raster, int colour, int x, int y, int w, int h);
void rasterBorder(LWRasterID raster, int indent, int x, int y, int w, int h);
void rasterText(LWRasterID raster, const char *text, int colour, int x, int y);
void rasterToPanel(LWRasterID raster, LWPanelID panel, int x, int y, int w, int h);
void rasterToRaster(LWRasterID source, int srcX, int srcY, LWRasterID target, int dstX, int dstY, int w, int h);
