// The picker's block tree inside the plug-in's data of a scene file.
#pragma once

#include "lwio.h"
#include "lwtypes.h"
#include "model/picker.h"

// The block identifiers of the three nesting levels, in table order, each
// list closed by a record with ID 0 and a null token. The shared token "name"
// resolves by level.
extern const LWBlockIdent kCharacterBlocks[];
extern const LWBlockIdent kTabBlocks[];
extern const LWBlockIdent kItemBlocks[];

// Both always answer null: a scene load or save never fails on our account.
LWError savePicker(LWInstance instance, const LWSaveState *state);
LWError loadPicker(LWInstance instance, const LWLoadState *state);

// The blocks inside one TBLK.
void saveTab(const LWSaveState *state, const Tab *tab);
// A new Tab from the blocks inside one TBLK (null only when memory runs out);
// the caller closes TBLK.
Tab *loadTab(const LWLoadState *state);
