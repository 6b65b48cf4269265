// The single editor panel of the process.
#pragma once

#include "lwtypes.h"

// The MasterInterface's options entry: opens the editor on the instance's
// picker. Always answers null.
LWError openEditorPanel(LWInstance instance);
// Closes and destroys the editor panel, whichever picker it shows.
void destroyEditorPanel();
