// The "MasterHandler" server: its activation and the functions of its
// instances, whose data is one Character each.
#include "editor/editor_panel.h"
#include "host/host_services.h"
#include "model/item_ids.h"
#include "model/picker.h"
#include "model/scene_blocks.h"
#include "servers/servers.h"

int activateMaster(int version, GlobalFunc *global, void *local, void *) {
    if (version != LWMASTER_VERSION) return AFUNC_BADVERSION;
    auto *master = static_cast<LWMasterHandler *>(local);
    master->type = LWMAST_SCENE;
    if (master->inst != nullptr) {
        master->inst->create = createPicker;
        master->inst->destroy = destroyPicker;
        master->inst->load = loadPickerInstance;
        master->inst->save = savePicker;
        master->inst->copy = copyPicker;
        master->inst->descln = describePicker;
    }
    if (master->item != nullptr) {
        master->item->useItems = usePickerItems;
        master->item->changeID = changePickerIds;
    }
    master->event = pickerEvent;
    master->flags = pickerFlags;
    serviceActivation(global);
    return AFUNC_OK;
}

LWInstance createPicker(void *, void *, LWError *) { return newCharacter(); }

void destroyPicker(LWInstance instance) {
    // The one editor panel may show any instance's picker; it goes first.
    destroyEditorPanel();
    freeCharacter(static_cast<Character *>(instance));
}

LWError loadPickerInstance(LWInstance instance, const LWLoadState *state) {
    LWError error = loadPicker(instance, state);
    editorPickerLoaded(static_cast<Character *>(instance));
    return error;
}

LWError copyPicker(LWInstance, LWInstance) { return nullptr; }

const char *describePicker(LWInstance) { return kDescription; }

const LWItemID *usePickerItems(LWInstance instance) { return usedItemIds(static_cast<Character *>(instance)); }

void changePickerIds(LWInstance instance, const LWItemID *idList) {
    auto *character = static_cast<Character *>(instance);
    editorItemIdsChanged(character, changeItemIds(character, idList));
}

double pickerEvent(LWInstance, const LWMasterAccess *) { return 0.0; }

unsigned int pickerFlags(LWInstance) { return 0; }
