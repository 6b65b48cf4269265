// The panel-services table. Slots the emulator does not answer yet are null.
#include "panel_services.h"

#include "display.h"
#include "font.h"

namespace emu {

namespace {

int panelTextWidth(LWPanelID, const char *text) { return text != nullptr ? Font::shared().textWidth(text) : 0; }

const LWDisplayMetrics *panelDisplayMetrics() { return &displayMetrics(); }

LWDrawFuncs drawFuncs = {
    .drawPixel = nullptr,
    .drawRGBPixel = nullptr,
    .drawLine = nullptr,
    .drawBox = nullptr,
    .drawRGBBox = nullptr,
    .drawBorder = nullptr,
    .textWidth = panelTextWidth,
    .drawText = nullptr,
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
