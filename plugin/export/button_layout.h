// Placement of a Tab's buttons from the Schematic positions of its items.
#pragma once

#include "lwtypes.h"
#include "model/picker.h"

// Writes `x`, `y` and `width` of every TabItem of the Tab: the bounding box of
// the items' Schematic positions is stretched onto width × height at (left,
// marginTop), Y turned over. `panel` only serves to measure names and may be
// null. A Tab without items is left alone and nothing is asked of the host.
void layoutTab(LWPanelID panel, Tab *tab);

// Truncation toward zero into 32 bits; a value beyond the range saturates and
// NaN gives 0, so no input leads to an undefined conversion.
int32_t truncateToInt32(double value);
