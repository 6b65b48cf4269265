// Service acquisition and the helpers over the services other than panels
// and rasters. Every result is stored as it comes, null included: the host
// decides what it offers, and the helpers cope with what is missing.
#include "host/host_services.h"

HostServices hostServices{};

namespace {
template <typename T> T *request(GlobalFunc *global, const char *name, int useCode = GFUSE_TRANSIENT) {
    return static_cast<T *>(global(name, useCode));
}
} // namespace

void serviceActivation(GlobalFunc *global) {
    hostServices.latestGlobalFunc = global;
    acquireServices(global);
}

// The order in which the host is asked, all with GFUSE_TRANSIENT, at the
// first activation only: "Directory Info", "File Request 2", "LW Item Info 5"
// (asked a second time when the first answer is null), "Info Messages 2",
// "LW Object Info 7" (when it is missing "LW Object Info 8", and when that is
// missing too "LW Object Info 7" once more), "LWPanelServices",
// "RasterServices". Three services are asked for at each use instead, since
// what they answer belongs to that moment: "LW Interface Info 7" and
// "LW Command Interface" (GFUSE_ACQUIRE, never released) through the latest
// GlobalFunc, "Color Picker" through the first.
void acquireServices(GlobalFunc *global) {
    if (hostServices.globalFunc != nullptr || global == nullptr) return;
    hostServices.globalFunc = global;
    hostServices.dirInfo = reinterpret_cast<LWDirInfoFunc *>(global(LWDIRINFOFUNC_GLOBAL, GFUSE_TRANSIENT));
    hostServices.fileRequest = reinterpret_cast<LWFileActivateFunc *>(global(LWFILEREQFUNC_GLOBAL, GFUSE_TRANSIENT));
    hostServices.itemInfo = request<const LWItemInfo>(global, LWITEMINFO_GLOBAL);
    if (hostServices.itemInfo == nullptr) hostServices.itemInfo = request<const LWItemInfo>(global, LWITEMINFO_GLOBAL);
    hostServices.messages = request<const LWMessageFuncs>(global, LWMESSAGEFUNCS_GLOBAL);
    hostServices.objectInfo = request<const LWObjectInfo>(global, LWOBJECTINFO_GLOBAL);
    if (hostServices.objectInfo == nullptr) {
        hostServices.objectInfo = request<const LWObjectInfo>(global, LWOBJECTINFO_GLOBAL_NEXT);
        if (hostServices.objectInfo == nullptr)
            hostServices.objectInfo = request<const LWObjectInfo>(global, LWOBJECTINFO_GLOBAL);
    }
    hostServices.panelFuncs = request<LWPanelFuncs>(global, LWPANELFUNCS_GLOBAL);
    hostServices.rasterFuncs = request<LWRasterFuncs>(global, LWRASTERFUNCS_GLOBAL);
}

const LWInterfaceInfo *freshInterfaceInfo() {
    if (hostServices.latestGlobalFunc == nullptr) return nullptr;
    hostServices.interfaceInfo = request<const LWInterfaceInfo>(hostServices.latestGlobalFunc, LWINTERFACEINFO_GLOBAL);
    return hostServices.interfaceInfo;
}

const LWItemID *selectedItems(const LWInterfaceInfo *info) { return info != nullptr ? info->selItems : nullptr; }

bool itemFlags(const LWInterfaceInfo *info, LWItemID item, uint32_t *flags) {
    if (info == nullptr || info->itemFlags == nullptr) return false;
    *flags = info->itemFlags(item);
    return true;
}

bool schematicPosition(const LWInterfaceInfo *info, LWItemID item, double *x, double *y) {
    if (info == nullptr || info->schemaPos == nullptr) return false;
    info->schemaPos(item, x, y);
    return true;
}

const char *itemName(LWItemID item) {
    if (hostServices.itemInfo == nullptr || hostServices.itemInfo->name == nullptr) return nullptr;
    return hostServices.itemInfo->name(item);
}

LWItemID firstObject() {
    const LWItemInfo *items = hostServices.itemInfo;
    if (items == nullptr || items->first == nullptr || items->next == nullptr) return nullptr;
    return items->first(LWI_OBJECT, nullptr);
}

LWItemID nextItem(LWItemID item) {
    const LWItemInfo *items = hostServices.itemInfo;
    if (items == nullptr || items->next == nullptr || item == nullptr) return nullptr;
    return items->next(item);
}

bool pointCount(LWItemID object, int *count) {
    const LWObjectInfo *objects = hostServices.objectInfo;
    if (objects == nullptr || objects->numPoints == nullptr) return false;
    *count = objects->numPoints(object);
    return true;
}

LWCommandFunc *commandFunction() {
    if (hostServices.latestGlobalFunc == nullptr) return nullptr;
    return reinterpret_cast<LWCommandFunc *>(hostServices.latestGlobalFunc(LWCOMMANDINTERFACE_GLOBAL, GFUSE_ACQUIRE));
}

LWColorActivateFunc *colorPicker() {
    if (hostServices.globalFunc == nullptr) return nullptr;
    return reinterpret_cast<LWColorActivateFunc *>(
        hostServices.globalFunc(LWCOLORACTIVATEFUNC_GLOBAL, GFUSE_TRANSIENT));
}

void showError(const char *text) {
    if (hostServices.messages != nullptr && hostServices.messages->error != nullptr)
        hostServices.messages->error(text, nullptr);
}

const char *hostDirectory(const char *directoryType) {
    return hostServices.dirInfo != nullptr ? hostServices.dirInfo(directoryType) : nullptr;
}

int requestFile(LWFileReqLocal *request) {
    return hostServices.fileRequest != nullptr ? hostServices.fileRequest(LWFILEREQ_VERSION, request) : AFUNC_BADGLOBAL;
}
