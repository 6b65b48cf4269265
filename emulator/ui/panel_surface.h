// The emulator's panel record as far as drawing needs it: a title and the
// framebuffer into which controls, the draw callback and copied rasters go.
// The panel services add controls and callbacks to it.
#pragma once

#include <string>

#include "lwtypes.h"
#include "ui/panel_state.h"
#include "ui/raster.h"

namespace emu {

constexpr int kDefaultPanelWidth = 454;
constexpr int kDefaultPanelHeight = 540;

struct Panel {
    Panel();
    ~Panel();
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;

    std::string title;
    Raster framebuffer{kDefaultPanelWidth, kDefaultPanelHeight, panelBackground()};
    PanelState state;
};

// The handle the module sees for a panel, and back. A handle that names no
// living panel converts to null.
LWPanelID panelID(Panel *panel);
Panel *panelFromID(LWPanelID id);

} // namespace emu
