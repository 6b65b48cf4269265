// Thin wrappers: each checks the service and its slot before calling.
#include "host/raster_calls.h"

#include "host/host_services.h"

namespace {
const LWRasterFuncs *rasters() { return hostServices.rasterFuncs; }
} // namespace

bool rasterServicesPresent() { return rasters() != nullptr; }

LWRasterID rasterCreate(int width, int height) {
    return rasters() != nullptr && rasters()->create != nullptr ? rasters()->create(width, height, 0) : nullptr;
}

void rasterDestroy(LWRasterID raster) {
    if (rasters() != nullptr && rasters()->destroy != nullptr && raster != nullptr) rasters()->destroy(raster);
}

void rasterPixel(LWRasterID raster, int colour, int x, int y) {
    if (rasters() != nullptr && rasters()->drawPixel != nullptr) rasters()->drawPixel(raster, colour, x, y);
}

void rasterLine(LWRasterID raster, int colour, int x1, int y1, int x2, int y2) {
    if (rasters() != nullptr && rasters()->drawLine != nullptr) rasters()->drawLine(raster, colour, x1, y1, x2, y2);
}

void rasterBox(LWRasterID raster, int colour, int x, int y, int w, int h) {
    if (rasters() != nullptr && rasters()->drawBox != nullptr) rasters()->drawBox(raster, colour, x, y, w, h);
}

void rasterBorder(LWRasterID raster, int indent, int x, int y, int w, int h) {
    if (rasters() != nullptr && rasters()->drawBorder != nullptr) rasters()->drawBorder(raster, indent, x, y, w, h);
}

void rasterText(LWRasterID raster, const char *text, int colour, int x, int y) {
    if (rasters() != nullptr && rasters()->drawText != nullptr && text != nullptr)
        rasters()->drawText(raster, text, colour, x, y);
}

void rasterToPanel(LWRasterID raster, LWPanelID panel, int x, int y, int w, int h) {
    if (rasters() != nullptr && rasters()->blitPanel != nullptr) rasters()->blitPanel(raster, 0, 0, panel, x, y, w, h);
}

void rasterToRaster(LWRasterID source, int srcX, int srcY, LWRasterID target, int dstX, int dstY, int w, int h) {
    if (rasters() != nullptr && rasters()->blitRaster != nullptr)
        rasters()->blitRaster(source, srcX, srcY, target, dstX, dstY, w, h);
}
