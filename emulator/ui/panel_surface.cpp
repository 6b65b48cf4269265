// Panels registered with their screen, so that a stale or foreign handle
// converts to null instead of to freed memory.
#include "ui/panel_surface.h"

#include "ui/screen.h"

namespace emu {

Panel::Panel() : screen(Screen::current()) {
    if (screen != nullptr) screen->panelBorn(this);
}

Panel::~Panel() {
    if (screen == nullptr) return;
    for (const std::unique_ptr<Control> &control : state.controls) screen->controlGone(&control->handle);
    screen->panelGone(this);
}

LWPanelID panelID(Panel *panel) { return reinterpret_cast<LWPanelID>(panel); }

Panel *panelFromID(LWPanelID id) {
    auto *panel = reinterpret_cast<Panel *>(id);
    Screen *screen = Screen::current();
    return screen != nullptr && screen->panelAlive(panel) ? panel : nullptr;
}

} // namespace emu
