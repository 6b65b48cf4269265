// The module's two servers, both named "Tessarune", and the master
// instance's functions.
#pragma once

#include "lwmaster.h"
#include "lwmodule.h"

extern "C" __attribute__((visibility("default"))) ModuleDescriptor _mod_descrip;

constexpr char kServerName[] = "Tessarune";
constexpr char kDescription[] = "Tessarune 0.50";

void *moduleStartup();
void moduleShutdown(void *serverData);
int activateMaster(int version, GlobalFunc *global, void *local, void *serverData);
int activateInterface(int version, GlobalFunc *global, void *local, void *serverData);

LWInstance createPicker(void *priv, void *context, LWError *error);
void destroyPicker(LWInstance instance);
// Loads the picker into the instance, then lets the editor panel know.
LWError loadPickerInstance(LWInstance instance, const LWLoadState *state);
LWError copyPicker(LWInstance to, LWInstance from);
const char *describePicker(LWInstance instance);
// The item table's two functions (see LWItemFuncs in lwmaster.h); a change
// reaches the open editor when it shows the instance.
const LWItemID *usePickerItems(LWInstance instance);
void changePickerIds(LWInstance instance, const LWItemID *idList);
double pickerEvent(LWInstance instance, const LWMasterAccess *access);
unsigned int pickerFlags(LWInstance instance);
