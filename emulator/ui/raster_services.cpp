// The raster-services table over the current screen. Handles are the
// addresses of the screen's living Raster objects; a call with any other
// handle does nothing.
#include "ui/raster_services.h"

#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace emu {

namespace {

// Larger rasters are refused (create yields null) rather than exhausting memory.
constexpr int kMaxRasterSide = 16384;

Rgb rgb(int r, int g, int b) {
    auto channel = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {channel(r), channel(g), channel(b)};
}

void drawPixel(LWRasterID id, int colour, int x, int y) {
    if (Raster *raster = rasterFromID(id)) raster->plot(x, y, paletteColour(colour));
}

void drawRGBPixel(LWRasterID id, int r, int g, int b, int x, int y) {
    if (Raster *raster = rasterFromID(id)) raster->plot(x, y, rgb(r, g, b));
}

void drawLine(LWRasterID id, int colour, int x1, int y1, int x2, int y2) {
    if (Raster *raster = rasterFromID(id)) raster->line(x1, y1, x2, y2, paletteColour(colour));
}

void drawBox(LWRasterID id, int colour, int x, int y, int w, int h) {
    if (Raster *raster = rasterFromID(id)) raster->fillBox(x, y, w, h, paletteColour(colour));
}

void drawRGBBox(LWRasterID id, int r, int g, int b, int x, int y, int w, int h) {
    if (Raster *raster = rasterFromID(id)) raster->fillBox(x, y, w, h, rgb(r, g, b));
}

void eraseBox(LWRasterID id, int x, int y, int w, int h) {
    if (Raster *raster = rasterFromID(id)) raster->fillBox(x, y, w, h, panelBackground());
}

void drawBorder(LWRasterID id, int indent, int x, int y, int w, int h) {
    if (Raster *raster = rasterFromID(id)) raster->border(x, y, w, h, indent != 0);
}

void drawText(LWRasterID id, const char *text, int colour, int x, int y) {
    Raster *raster = rasterFromID(id);
    if (raster != nullptr && text != nullptr)
        raster->text(Screen::current()->font(), text, x, y, paletteColour(colour));
}

LWRasterID create(int width, int height, int) {
    Screen *screen = Screen::current();
    if (screen == nullptr || width < 0 || height < 0 || width > kMaxRasterSide || height > kMaxRasterSide)
        return nullptr;
    auto *raster = new Raster(width, height, panelBackground());
    screen->rasterBorn(raster);
    return rasterID(raster);
}

void destroy(LWRasterID id) {
    Raster *raster = rasterFromID(id);
    if (raster == nullptr) return;
    Screen::current()->rasterGone(raster);
    delete raster;
}

void blitPanel(LWRasterID id, int srcX, int srcY, LWPanelID panelId, int dstX, int dstY, int w, int h) {
    Raster *raster = rasterFromID(id);
    Panel *panel = panelFromID(panelId);
    if (raster == nullptr || panel == nullptr) return;
    copyRect(*raster, srcX, srcY, panel->framebuffer, dstX, dstY, w, h);
    panel->screen->changed();
}

void blitRaster(LWRasterID sourceId, int srcX, int srcY, LWRasterID targetId, int dstX, int dstY, int w, int h) {
    Raster *source = rasterFromID(sourceId);
    Raster *target = rasterFromID(targetId);
    if (source != nullptr && target != nullptr) copyRect(*source, srcX, srcY, *target, dstX, dstY, w, h);
}

LWRasterFuncs funcs = {
    .drawPixel = drawPixel,
    .drawRGBPixel = drawRGBPixel,
    .drawLine = drawLine,
    .drawBox = drawBox,
    .drawRGBBox = drawRGBBox,
    .eraseBox = eraseBox,
    .drawBorder = drawBorder,
    .drawText = drawText,
    .create = create,
    .destroy = destroy,
    .blitPanel = blitPanel,
    .blitRaster = blitRaster,
};

} // namespace

LWRasterFuncs &rasterFuncs() { return funcs; }

void registerRasterServices(ServiceTable &table) { table.add(LWRASTERFUNCS_GLOBAL, &funcs); }

Raster *rasterFromID(LWRasterID id) {
    auto *raster = reinterpret_cast<Raster *>(id);
    Screen *screen = Screen::current();
    return screen != nullptr && screen->rasterAlive(raster) ? raster : nullptr;
}

LWRasterID rasterID(Raster *raster) { return reinterpret_cast<LWRasterID>(raster); }

int liveRasterCount() {
    Screen *screen = Screen::current();
    return screen != nullptr ? screen->rasterCount() : 0;
}

} // namespace emu
