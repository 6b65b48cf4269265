/* "RasterServices": off-screen rasters, drawing into them, and copying them
 * to a panel or another raster. Every call clips to its target. */
#ifndef TESSARUNE_SDK_LWRASTER_H
#define TESSARUNE_SDK_LWRASTER_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWRASTERFUNCS_GLOBAL "RasterServices"

typedef struct st_LWRasterFuncs {
    void (*drawPixel)(LWRasterID raster, int color, int x, int y);
    void (*drawRGBPixel)(LWRasterID raster, int r, int g, int b, int x, int y);
    /* Both end points included, any direction. */
    void (*drawLine)(LWRasterID raster, int color, int x1, int y1, int x2, int y2);
    void (*drawBox)(LWRasterID raster, int color, int x, int y, int w, int h); /* filled */
    void (*drawRGBBox)(LWRasterID raster, int r, int g, int b, int x, int y, int w, int h);
    void (*eraseBox)(LWRasterID raster, int x, int y, int w, int h);
    /* A bevelled frame: `indent` 0 raised, nonzero sunken. */
    void (*drawBorder)(LWRasterID raster, int indent, int x, int y, int w, int h);
    /* `y` is the top of the text cell. */
    void (*drawText)(LWRasterID raster, const char *text, int color, int x, int y);
    LWRasterID (*create)(int width, int height, int flags);
    void (*destroy)(LWRasterID raster);
    /* Copies a rectangle of the raster to the panel. */
    void (*blitPanel)(LWRasterID raster, int srcX, int srcY, LWPanelID panel, int dstX, int dstY, int w, int h);
    void (*blitRaster)(LWRasterID source, int srcX, int srcY, LWRasterID target, int dstX, int dstY, int w, int h);
} LWRasterFuncs;

#ifdef __cplusplus
}
#endif

#endif
