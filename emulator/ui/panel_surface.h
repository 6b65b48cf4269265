// The emulator's panel record: a title, the framebuffer into which controls,
// the draw callback and copied rasters go, and what the panel services keep
// beside it (panel_state.h). A panel belongs to the screen that was current
// when it was made.
#pragma once

#include <string>

#include "lwtypes.h"
#include "ui/panel_state.h"
#include "ui/raster.h"

namespace emu {

class Screen;

constexpr int kDefaultPanelWidth = 454;
constexpr int kDefaultPanelHeight = 540;

struct Panel {
    Panel();
    // Its controls' handles are refused from then on.
    ~Panel();
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;

    Screen *const screen;
    std::string title;
    Raster framebuffer{kDefaultPanelWidth, kDefaultPanelHeight, panelBackground()};
    PanelState state;
};

// The handle the module sees for a panel, and back. A handle that names no
// living panel of the current screen converts to null.
LWPanelID panelID(Panel *panel);
Panel *panelFromID(LWPanelID id);

} // namespace emu
