// Living panels, so that a stale or foreign handle converts to null instead
// of to freed memory.
#include "ui/panel_surface.h"

#include <set>

namespace emu {

namespace {
std::set<Panel *> &livePanels() {
    static std::set<Panel *> panels;
    return panels;
}
} // namespace

Panel::Panel() { livePanels().insert(this); }
Panel::~Panel() { livePanels().erase(this); }

LWPanelID panelID(Panel *panel) { return reinterpret_cast<LWPanelID>(panel); }

Panel *panelFromID(LWPanelID id) {
    auto *panel = reinterpret_cast<Panel *>(id);
    return livePanels().count(panel) != 0 ? panel : nullptr;
}

} // namespace emu
