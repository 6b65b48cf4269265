// Panel services: each call checks the service and its slot first.
#include "host/panel_calls.h"

#include "host/host_services.h"

namespace {

constexpr int kFallbackTextHeight = 14;

const LWPanelFuncs *panels() { return hostServices.panelFuncs; }

const LWDrawFuncs *drawing() { return panels() != nullptr ? panels()->drawFuncs : nullptr; }

} // namespace

LWPanelID panelCreate(const char *title) {
    if (panels() == nullptr || panels()->create == nullptr) return nullptr;
    return panels()->create(title, hostServices.panelFuncs);
}

LWControl *panelAddControl(LWPanelID panel, const char *typeName, LWPanControlDesc *desc, const char *label) {
    if (panels() == nullptr || panels()->addControl == nullptr || panel == nullptr) return nullptr;
    return panels()->addControl(panel, typeName, desc, label);
}

void panelSet(LWPanelID panel, int tag, void *value) {
    if (panels() != nullptr && panels()->set != nullptr && panel != nullptr) panels()->set(panel, tag, value);
}

void panelOpen(LWPanelID panel, int flags) {
    if (panels() != nullptr && panels()->open != nullptr && panel != nullptr) panels()->open(panel, flags);
}

void panelRedraw(LWPanelID panel, int drawMode) {
    if (panels() != nullptr && panels()->draw != nullptr && panel != nullptr) panels()->draw(panel, drawMode);
}

void panelClose(LWPanelID panel) {
    if (panels() != nullptr && panels()->close != nullptr && panel != nullptr) panels()->close(panel);
}

void panelDestroy(LWPanelID panel) {
    if (panels() != nullptr && panels()->destroy != nullptr && panel != nullptr) panels()->destroy(panel);
}

void panelRGBBox(LWPanelID panel, int r, int g, int b, int x, int y, int w, int h) {
    if (drawing() != nullptr && drawing()->drawRGBBox != nullptr) drawing()->drawRGBBox(panel, r, g, b, x, y, w, h);
}

const LWDisplayMetrics *displayMetrics() {
    return drawing() != nullptr && drawing()->dispMetrics != nullptr ? drawing()->dispMetrics() : nullptr;
}

int displayTextHeight() {
    const LWDisplayMetrics *metrics = displayMetrics();
    return metrics != nullptr ? metrics->textHeight : kFallbackTextHeight;
}

int textWidth(LWPanelID panel, const char *text) {
    return drawing() != nullptr && drawing()->textWidth != nullptr ? drawing()->textWidth(panel, text) : 0;
}
