// Service acquisition. Every result is stored as it comes, null included:
// the host decides what it offers, and the helpers cope with what is missing.
#include "host/host_services.h"

HostServices hostServices{};

namespace {
template <typename T> T *request(GlobalFunc *global, const char *name, int useCode = GFUSE_TRANSIENT) {
    return static_cast<T *>(global(name, useCode));
}
} // namespace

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

const char *itemName(LWItemID item) {
    if (hostServices.itemInfo == nullptr || hostServices.itemInfo->name == nullptr) return nullptr;
    return hostServices.itemInfo->name(item);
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

int textWidth(LWPanelID panel, const char *text) {
    const LWPanelFuncs *panels = hostServices.panelFuncs;
    if (panels == nullptr || panels->drawFuncs == nullptr || panels->drawFuncs->textWidth == nullptr) return 0;
    return panels->drawFuncs->textWidth(panel, text);
}
