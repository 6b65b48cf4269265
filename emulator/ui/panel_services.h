// "LWPanelServices": panels with their settings, callbacks and controls,
// drawing onto a panel's framebuffer, the text measure and the display
// metrics. Opening a panel reports it open (PAN_USEROPEN), draws it and
// activates it (PAN_USERACTIVATE); closing reports PAN_USERCLOSE.
#pragma once

#include "lwpanel.h"
#include "services/service_table.h"

namespace emu {

struct Panel;

// Larger panel sizes are refused rather than allocated.
constexpr int kMaxPanelSide = 8192;

LWPanelFuncs &panelFuncs();
void registerPanelServices(ServiceTable &table);

// DR_REFRESH clears the panel first, DR_ERASE only clears it; the other
// modes paint the controls over what is there (DR_GHOST disabled). Then the
// panel's draw callback runs with the mode.
void drawPanel(Panel &panel, int mode);
// Shows the panel, reports it open and draws it in full.
void openPanel(Panel &panel);
// Takes a shown panel off the screen and reports it closed; the user's
// close box does the same.
void closePanel(Panel &panel);

} // namespace emu
