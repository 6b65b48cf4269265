// The host's global services, requested once per process, and the thin
// helpers through which the rest of the module calls them. A missing service
// is handled here: helpers answer "nothing" instead of calling through null.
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

// Fills `hostServices` at the first call; later calls do nothing.
void acquireServices(GlobalFunc *global);

// "LW Interface Info 7" fetched afresh through the latest GlobalFunc and kept
// in `hostServices.interfaceInfo`; null when the host has none.
const LWInterfaceInfo *freshInterfaceInfo();
// The item's name, or null when there is no item info or no such item.
const char *itemName(LWItemID item);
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
// Width of the text in the panel font; 0 without panel services. The text
// must not be null.
int textWidth(LWPanelID panel, const char *text);
