// "LWPanelServices". For now the drawing table (onto a panel's framebuffer,
// text measure) and the display metrics answer; panels and controls come
// with the editor.
#pragma once

#include "lwpanel.h"
#include "service_table.h"

namespace emu {

LWPanelFuncs &panelFuncs();
void registerPanelServices(ServiceTable &table);

} // namespace emu
