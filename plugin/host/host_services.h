// The host's global services, requested once per process, and the thin
// helpers through which the rest of the module calls them. A missing service
// or slot is handled here: helpers answer "nothing" instead of calling
// through null. Panel and raster services have helpers of their own
// (panel_calls.h, raster_calls.h).
#pragma once

#include "lwglobsrv.h"
#include "lwmodule.h"
#include "lwpanel.h"
#include "lwraster.h"

struct HostServices {
    GlobalFunc *globalFunc;       // from the first activation
    GlobalFunc *latestGlobalFunc; // from the latest activation
    LWDirInfoFunc *dirInfo;
    LWFileActivateFunc *fileRequest;
    const LWInterfaceInfo *interfaceInfo; // refreshed at each use
    const LWItemInfo *itemInfo;
    const LWMessageFuncs *messages;
    const LWObjectInfo *objectInfo;
    LWPanelFuncs *panelFuncs;
    LWRasterFuncs *rasterFuncs;
};

extern HostServices hostServices;

// Every activation hands its GlobalFunc here: it becomes the latest one, and
// the first one also fills `hostServices` (acquireServices).
void serviceActivation(GlobalFunc *global);
// Fills `hostServices` at the first call; later calls do nothing.
void acquireServices(GlobalFunc *global);

// "LW Interface Info 7" fetched afresh through the latest GlobalFunc and kept
// in `hostServices.interfaceInfo`; null when the host has none. The helpers
// below that take it answer from this one fetch, and cope with null.
const LWInterfaceInfo *freshInterfaceInfo();
// The selected items, null-terminated; null when there is no selection list.
const LWItemID *selectedItems(const LWInterfaceInfo *info);
// The item's flag word into `*flags`; false, with `*flags` untouched, when
// the host cannot tell.
bool itemFlags(const LWInterfaceInfo *info, LWItemID item, uint32_t *flags);
// The item's Schematic position into `*x` and `*y`; false, with both
// untouched, when the host cannot tell.
bool schematicPosition(const LWInterfaceInfo *info, LWItemID item, double *x, double *y);

// The item's name, or null when there is no item info or no such item.
const char *itemName(LWItemID item);
// The scene's objects in turn through "LW Item Info 5": the first, then each
// next one, null after the last. The walk needs both slots; without either
// there are no objects.
LWItemID firstObject();
LWItemID nextItem(LWItemID item);
// The object's point count into `*count`; false, with `*count` untouched,
// without "LW Object Info" or its `numPoints`.
bool pointCount(LWItemID object, int *count);

// "LW Command Interface" through the latest GlobalFunc, acquired and kept.
LWCommandFunc *commandFunction();
// "Color Picker" through the first GlobalFunc.
LWColorActivateFunc *colorPicker();
// Shows an error through "Info Messages 2" when the host has it.
void showError(const char *text);
// The host's directory of that kind ("Content", ...), or null.
const char *hostDirectory(const char *directoryType);
// Runs "File Request 2" with version 3; AFUNC_BADGLOBAL when the host has none.
int requestFile(LWFileReqLocal *request);
