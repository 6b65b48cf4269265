// Item, interface, object, message, directory, file-request, colour-picker
// and command services. Each answers from `currentServiceHost()`; without
// one they answer nothing.
#include "services/layout_services.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "lwglobsrv.h"
#include "services/service_host.h"

namespace emu {

namespace {

const Scene *servedScene() {
    ServiceHost *host = currentServiceHost();
    return host != nullptr ? &host->servedScene() : nullptr;
}

const Item *itemOf(LWItemID id) {
    const Scene *scene = servedScene();
    return scene != nullptr ? scene->find(fromItemID(id)) : nullptr;
}

// The items of one type in declaration order; `first`/`next` walk it.
LWItemID nextOfType(const Item *after, int lwType, uint32_t parent, bool anyParent) {
    const Scene *scene = servedScene();
    if (scene == nullptr) return nullptr;
    const std::vector<Item> &items = scene->items;
    for (size_t i = after == nullptr ? 0 : scene->indexOf(*after) + 1; i < items.size(); ++i)
        if (lwItemType(items[i].type) == lwType && (anyParent || items[i].parent == parent))
            return toItemID(items[i].id);
    return nullptr;
}

LWItemID itemFirst(int type, LWItemID parent) {
    return nextOfType(nullptr, type, fromItemID(parent), parent == nullptr);
}

LWItemID itemNext(LWItemID id) {
    const Item *item = itemOf(id);
    return item != nullptr ? nextOfType(item, lwItemType(item->type), 0, true) : nullptr;
}

LWItemID childAfter(uint32_t parent, const Item *after) {
    const Scene *scene = servedScene();
    if (scene == nullptr) return nullptr;
    const std::vector<Item> &items = scene->items;
    for (size_t i = after == nullptr ? 0 : scene->indexOf(*after) + 1; i < items.size(); ++i)
        if (items[i].parent == parent) return toItemID(items[i].id);
    return nullptr;
}

LWItemID itemFirstChild(LWItemID parent) {
    return parent != nullptr ? childAfter(fromItemID(parent), nullptr) : nullptr;
}

LWItemID itemNextChild(LWItemID parent, LWItemID previous) {
    const Item *item = itemOf(previous);
    return item != nullptr && parent != nullptr ? childAfter(fromItemID(parent), item) : nullptr;
}

LWItemID itemParent(LWItemID id) {
    const Item *item = itemOf(id);
    return item != nullptr && item->parent != 0 ? toItemID(item->parent) : nullptr;
}

const char *itemName(LWItemID id) {
    const Item *item = itemOf(id);
    return item != nullptr ? item->name.c_str() : nullptr;
}

int itemType(LWItemID id) {
    const Item *item = itemOf(id);
    return item != nullptr ? lwItemType(item->type) : -1;
}

const LWItemInfo itemInfo = {
    .first = itemFirst,
    .next = itemNext,
    .firstChild = itemFirstChild,
    .nextChild = itemNextChild,
    .parent = itemParent,
    .name = itemName,
    .type = itemType,
};

uint32_t interfaceItemFlags(LWItemID id) {
    const Item *item = itemOf(id);
    return item != nullptr ? item->flags : 0;
}

void interfaceSchemaPos(LWItemID id, double *x, double *y) {
    double px = 0, py = 0;
    const Item *item = itemOf(id);
    if (item != nullptr) servedScene()->schemaPos(*item, px, py);
    if (x != nullptr) *x = px;
    if (y != nullptr) *y = py;
}

const char *objectFilename(LWItemID) { return nullptr; }

int objectNumPoints(LWItemID id) {
    const Item *item = itemOf(id);
    if (item == nullptr || item->type != ItemType::Object) return 0;
    return item->points < 0 ? 1 : item->points;
}

int objectNumPolygons(LWItemID) { return 0; }

const LWObjectInfo objectInfo = {
    .filename = objectFilename,
    .numPoints = objectNumPoints,
    .numPolygons = objectNumPolygons,
};

void record(MessageKind kind, const char *text, const char *second) {
    ServiceHost *host = currentServiceHost();
    if (host == nullptr) return;
    std::string message = text != nullptr ? text : "";
    if (second != nullptr && *second != '\0') message += std::string(" ") + second;
    host->showMessage(kind, std::move(message));
}

void messageInfo(const char *text, const char *second) { record(MessageKind::Info, text, second); }
void messageError(const char *text, const char *second) { record(MessageKind::Error, text, second); }
void messageWarning(const char *text, const char *second) { record(MessageKind::Warning, text, second); }

const LWMessageFuncs messageFuncs = {
    .info = messageInfo,
    .error = messageError,
    .warning = messageWarning,
};

const char *directoryInfo(const char *type) {
    ServiceHost *host = currentServiceHost();
    if (host == nullptr || type == nullptr || std::strcmp(type, "Content") != 0) return nullptr;
    return host->contentFolder();
}

int fileRequest(int version, LWFileReqLocal *request) {
    if (version != LWFILEREQ_VERSION) return AFUNC_BADVERSION;
    if (request == nullptr) return AFUNC_BADLOCAL;
    request->result = 0;
    if (ServiceHost *host = currentServiceHost()) request->result = host->requestFile(*request) ? 1 : 0;
    return AFUNC_OK;
}

int colorPick(int version, LWColorPickLocal *request) {
    if (version != LWCOLORPICK_VERSION) return AFUNC_BADVERSION;
    if (request == nullptr) return AFUNC_BADLOCAL;
    request->result = 0;
    if (ServiceHost *host = currentServiceHost()) request->result = host->pickColor(*request) ? 1 : 0;
    return AFUNC_OK;
}

int command(const char *text) {
    ServiceHost *host = currentServiceHost();
    return host != nullptr && host->runCommand(text) ? 1 : 0;
}

// The table's own record, rebuilt at every request, so `selItems` shows the
// selection of that moment.
void refreshInterfaceInfo(void *service) {
    auto &interfaceInfo = *static_cast<LWInterfaceInfo *>(service);
    ServiceHost *host = currentServiceHost();
    interfaceInfo.curTime = 0.0;
    interfaceInfo.selItems = host != nullptr ? host->selectedItems() : nullptr;
    interfaceInfo.itemFlags = interfaceItemFlags;
    interfaceInfo.schemaPos = interfaceSchemaPos;
}

} // namespace

void registerLayoutServices(ServiceTable &table, LWInterfaceInfo &interfaceInfo) {
    interfaceInfo = LWInterfaceInfo{
        .curTime = 0.0,
        .selItems = nullptr,
        .itemFlags = interfaceItemFlags,
        .schemaPos = interfaceSchemaPos,
    };
    table.add(LWITEMINFO_GLOBAL, const_cast<LWItemInfo *>(&itemInfo));
    table.add(LWINTERFACEINFO_GLOBAL, &interfaceInfo);
    table.add(LWOBJECTINFO_GLOBAL, const_cast<LWObjectInfo *>(&objectInfo));
    table.add(LWOBJECTINFO_GLOBAL_NEXT, const_cast<LWObjectInfo *>(&objectInfo));
    table.add(LWMESSAGEFUNCS_GLOBAL, const_cast<LWMessageFuncs *>(&messageFuncs));
    table.add(LWDIRINFOFUNC_GLOBAL, reinterpret_cast<void *>(directoryInfo));
    table.add(LWFILEREQFUNC_GLOBAL, reinterpret_cast<void *>(fileRequest));
    table.add(LWCOLORACTIVATEFUNC_GLOBAL, reinterpret_cast<void *>(colorPick));
    table.add(LWCOMMANDINTERFACE_GLOBAL, reinterpret_cast<void *>(command));
    table.onRequest(LWINTERFACEINFO_GLOBAL, refreshInterfaceInfo);
}

bool fillFileRequest(const std::string &path, LWFileReqLocal &request) {
    if (request.fullName == nullptr || request.bufLen <= 0 || path.size() >= static_cast<size_t>(request.bufLen))
        return false;
    auto size = static_cast<size_t>(request.bufLen);
    std::snprintf(request.fullName, size, "%s", path.c_str());
    std::filesystem::path chosen(path);
    std::string folder = chosen.parent_path().string(), base = chosen.filename().string();
    if (request.path != nullptr && folder.size() < size) std::snprintf(request.path, size, "%s", folder.c_str());
    if (request.baseName != nullptr && base.size() < size) std::snprintf(request.baseName, size, "%s", base.c_str());
    return true;
}

} // namespace emu
