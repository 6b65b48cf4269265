// The picker's block tree inside the plug-in's data of a scene file.
#pragma once

#include "lwio.h"
#include "lwtypes.h"

// Both always answer null: a scene load or save never fails on our account.
LWError savePicker(LWInstance instance, const LWSaveState *state);
LWError loadPicker(LWInstance instance, const LWLoadState *state);
