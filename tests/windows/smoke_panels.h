// Panel and raster services that keep what the module sets (control values,
// geometry, callbacks) and draw nothing. Text is 7 pixels per byte, so that
// button widths fitted to names come out the same everywhere.
#pragma once

#include "lwpanel.h"
#include "lwraster.h"

extern LWPanelFuncs smokePanelFuncs;
extern LWRasterFuncs smokeRasterFuncs;

// Presses the control labelled `label` on the panel the module created last,
// as a click on it would: its event callback runs with its user data. False
// when there is no such control or it has no callback.
bool pressControl(const char *label);
