// Scene storage of the picker. Not written yet: the picker is neither saved
// nor loaded.
#include "scene_blocks.h"

LWError savePicker(LWInstance, const LWSaveState *) { return nullptr; }

LWError loadPicker(LWInstance, const LWLoadState *) { return nullptr; }
