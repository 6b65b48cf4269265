// The panel-services table. Slots the emulator does not answer yet are null.
#include "panel_services.h"

#include "display.h"
#include "font.h"
#include "panel_surface.h"

namespace emu {

namespace {

int panelTextWidth(LWPanelID, const char *text) { return text != nullptr ? Font::shared().textWidth(text) : 0; }

const LWDisplayMetrics *panelDisplayMetrics() { return &displayMetrics(); }

// Drawing onto a panel's framebuffer, clipped to it; an unknown panel draws nothing.
Rgb clampedRgb(int r, int g, int b) {
    auto channel = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {channel(r), channel(g), channel(b)};
}

void panelDrawPixel(LWPanelID id, int colour, int x, int y) {
    if (Panel *panel = panelFromID(id)) panel->framebuffer.plot(x, y, paletteColour(colour));
}

void panelDrawRGBPixel(LWPanelID id, int r, int g, int b, int x, int y) {
    if (Panel *panel = panelFromID(id)) panel->framebuffer.plot(x, y, clampedRgb(r, g, b));
}

void panelDrawLine(LWPanelID id, int colour, int x1, int y1, int x2, int y2) {
    if (Panel *panel = panelFromID(id)) panel->framebuffer.line(x1, y1, x2, y2, paletteColour(colour));
}

void panelDrawBox(LWPanelID id, int colour, int x, int y, int w, int h) {
    if (Panel *panel = panelFromID(id)) panel->framebuffer.fillBox(x, y, w, h, paletteColour(colour));
}

void panelDrawRGBBox(LWPanelID id, int r, int g, int b, int x, int y, int w, int h) {
    if (Panel *panel = panelFromID(id)) panel->framebuffer.fillBox(x, y, w, h, clampedRgb(r, g, b));
}

void panelDrawBorder(LWPanelID id, int indent, int x, int y, int w, int h) {
    if (Panel *panel = panelFromID(id)) panel->framebuffer.border(x, y, w, h, indent != 0);
}

void panelDrawText(LWPanelID id, const char *text, int colour, int x, int y) {
    Panel *panel = panelFromID(id);
    if (panel != nullptr && text != nullptr) panel->framebuffer.text(text, x, y, paletteColour(colour));
}

LWDrawFuncs drawFuncs = {
    .drawPixel = panelDrawPixel,
    .drawRGBPixel = panelDrawRGBPixel,
    .drawLine = panelDrawLine,
    .drawBox = panelDrawBox,
    .drawRGBBox = panelDrawRGBBox,
    .drawBorder = panelDrawBorder,
    .textWidth = panelTextWidth,
    .drawText = panelDrawText,
    .dispMetrics = panelDisplayMetrics,
};

LWPanelFuncs funcs = {
    .create = nullptr,
    .destroy = nullptr,
    .open = nullptr,
    .handle = nullptr,
    .draw = nullptr,
    .close = nullptr,
    .get = nullptr,
    .set = nullptr,
    .addControl = nullptr,
    .nextControl = nullptr,
    .drawFuncs = &drawFuncs,
    .user_data = nullptr,
    .globalFun = nullptr,
};

} // namespace

LWPanelFuncs &panelFuncs() { return funcs; }

void registerPanelServices(ServiceTable &table) { table.add(LWPANELFUNCS_GLOBAL, &funcs); }

} // namespace emu
