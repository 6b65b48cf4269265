// A dozen items of every type, with Schematic positions that give the button
// layout fractions and negatives to cut, nulls and objects with points, a
// locked null, and names that need entities or hold Shift_JIS bytes. The
// services hand out C records only; what the module passes in is copied.
#include "smoke_scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lwglobsrv.h"
#include "smoke_panels.h"

std::string exportName = "\x95\x5C\x83\x65\x83\x58\x83\x67";

// Holds no trailing slash, since fileRequest puts "/" between it and exportName.
std::string contentDirectory;
std::vector<std::string> commandsRun;
std::vector<std::string> errorsShown;

namespace {

struct SceneItem {
    unsigned id;
    int type;
    const char *name;
    // ID of the parent item, or 0 for none, which toItemID turns into a null handle.
    unsigned parent;
    double x, y; // Schematic position
    int points;
    unsigned flags;
};

// In Layout's order: objects, lights, cameras, bones; the first digit of an
// ID is its type.
const SceneItem kItems[] = {
    {0x10000000, LWI_OBJECT, "Hips", 0, 0.0, 0.0, 0, 0},
    {0x10000001, LWI_OBJECT, "Hand L", 0x10000000, -2.5, 1.0, 0, LWITEMF_LOCKED},
    {0x10000002, LWI_OBJECT, "Body", 0, 3.75, -1.5, 5210, 0},
    {0x10000003, LWI_OBJECT, "Hand \"R\" & <grip>", 0x10000000, 2.5, 1.0, 0, 0},
    {0x10000004, LWI_OBJECT, "\x83\x6E\x83\x93\x83\x68", 0, -1.25, -3.0, 0, LWITEMF_ACTIVE},
    {0x10000005, LWI_OBJECT, "Prop", 0, 7.0, 2.25, 8, 0},
    {0x10000006, LWI_OBJECT, "Foot_L", 0x10000000, -0.5, -4.75, 0, 0},
    {0x20000000, LWI_LIGHT, "Key Light", 0, 10.0, 6.0, 0, 0},
    {0x30000000, LWI_CAMERA, "Camera", 0, -6.0, 5.5, 0, 0},
    {0x40000002, LWI_BONE, "Spine", 0x10000002, 3.0, 0.5, 0, 0},
    {0x40010002, LWI_BONE, "Neck", 0x40000002, 3.0, 1.5, 0, 0},
    {0x40020002, LWI_BONE, "Head", 0x40010002, 3.125, 2.875, 0, LWITEMF_LOCKED},
};

// Kept null-terminated, so even an empty selection holds one element and data() points at a list
// the module can walk.
std::vector<LWItemID> selection{nullptr};

// Widening through the unsigned uintptr_t keeps the upper half of a 64-bit handle zero, so the
// casts back to unsigned below recover the same ID.
LWItemID toItemID(unsigned id) { return reinterpret_cast<LWItemID>(static_cast<uintptr_t>(id)); }

// The result points into kItems itself, which lets firstAfter step on from it. Null matches
// nothing, as no entry has ID 0.
const SceneItem *find(LWItemID item) {
    for (const SceneItem &entry : kItems)
        if (toItemID(entry.id) == item) return &entry;
    return nullptr;
}

// The first item after `from` (or from the start) that `keep` accepts.
template <typename Keep> LWItemID firstAfter(const SceneItem *from, Keep keep) {
    const SceneItem *end = kItems + sizeof kItems / sizeof kItems[0];
    for (const SceneItem *at = from != nullptr ? from + 1 : kItems; at < end; ++at)
        if (keep(*at)) return toItemID(at->id);
    return nullptr;
}

// A null parent accepts items at any depth, not just roots. With parent 0x10000000 the first
// object is 0x10000001; with null it is 0x10000000.
LWItemID firstItem(int type, LWItemID parent) {
    const unsigned parentId = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parent));
    return firstAfter(nullptr, [&](const SceneItem &e) { return e.type == type && (!parent || e.parent == parentId); });
}

// Goes on by type alone and ignores parents: after 0x10000001 comes 0x10000002, which has no
// parent. After the last item of a type the result is null.
LWItemID nextItem(LWItemID item) {
    const SceneItem *from = find(item);
    if (from == nullptr) return nullptr;
    return firstAfter(from, [&](const SceneItem &e) { return e.type == from->type; });
}

// Children may be of another type than the parent: for object 0x10000002 this gives bone
// 0x40000002. A null parent becomes ID 0 and so finds the first root.
LWItemID firstChild(LWItemID parent) {
    const unsigned parentId = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parent));
    return firstAfter(nullptr, [&](const SceneItem &e) { return e.parent == parentId; });
}

LWItemID nextChild(LWItemID parent, LWItemID previous) {
    const unsigned parentId = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parent));
    const SceneItem *from = find(previous);
    // Without this check a null `from` would make firstAfter start over at the top of the table,
    // and a walk over children would not end.
    if (from == nullptr) return nullptr;
    return firstAfter(from, [&](const SceneItem &e) { return e.parent == parentId; });
}

// A root and an unknown item both give null.
LWItemID parentOf(LWItemID item) {
    const SceneItem *entry = find(item);
    return entry != nullptr ? toItemID(entry->parent) : nullptr;
}

const char *nameOf(LWItemID item) {
    const SceneItem *entry = find(item);
    return entry != nullptr ? entry->name : nullptr;
}

int typeOf(LWItemID item) {
    const SceneItem *entry = find(item);
    return entry != nullptr ? entry->type : -1;
}

// Designated initializers must follow the order of the struct's declaration; members left out are
// zeroed.
const LWItemInfo itemInfo = {
    .first = firstItem,
    .next = nextItem,
    .firstChild = firstChild,
    .nextChild = nextChild,
    .parent = parentOf,
    .name = nameOf,
    .type = typeOf,
};

uint32_t flagsOf(LWItemID item) {
    const SceneItem *entry = find(item);
    return entry != nullptr ? entry->flags : 0;
}

// Both pointers are written unconditionally, so neither may be null.
void schematicPosition(LWItemID item, double *x, double *y) {
    const SceneItem *entry = find(item);
    *x = entry != nullptr ? entry->x : 0.0;
    *y = entry != nullptr ? entry->y : 0.0;
}

// Not const, because smokeGlobal fills in selItems each time the service is requested.
LWInterfaceInfo interfaceInfo = {
    .curTime = 0.0,
    .selItems = nullptr,
    .itemFlags = flagsOf,
    .schemaPos = schematicPosition,
};

const char *objectFile(LWItemID) { return nullptr; }

int pointsOf(LWItemID item) {
    const SceneItem *entry = find(item);
    return entry != nullptr ? entry->points : 0;
}

int polygonsOf(LWItemID) { return 0; }

const LWObjectInfo objectInfo = {
    .filename = objectFile,
    .numPoints = pointsOf,
    .numPolygons = polygonsOf,
};

// Serves both info and warning, so just errors leave a trace, in errorsShown.
void showInfo(const char *, const char *) {}

void showError(const char *text, const char *second) {
    std::string message = text != nullptr ? text : "";
    if (second != nullptr) message += std::string(" ") + second;
    errorsShown.push_back(message);
}

const LWMessageFuncs messageFuncs = {
    .info = showInfo,
    .error = showError,
    .warning = showInfo,
};

// The pointer returned belongs to contentDirectory and holds until that string is changed or
// destroyed.
const char *directory(const char *type) {
    return type != nullptr && std::strcmp(type, "Content") == 0 ? contentDirectory.c_str() : nullptr;
}

// The save requester, answered with exportName in the content directory;
// a request of another kind, or one the answer does not fit, is refused.
int fileRequest(int version, LWFileReqLocal *request) {
    if (version != LWFILEREQ_VERSION || request == nullptr || request->reqType != FREQ_SAVE ||
        request->fullName == nullptr || request->bufLen <= 0)
        return AFUNC_BADLOCAL;
    const std::string answer = contentDirectory + "/" + exportName;
    // Equality is refused too, because the terminator needs a byte: an answer of 20 bytes fits
    // only if bufLen is at least 21.
    if (answer.size() >= static_cast<size_t>(request->bufLen)) return AFUNC_BADLOCAL;
    std::memcpy(request->fullName, answer.c_str(), answer.size() + 1);
    request->result = 1;
    return AFUNC_OK;
}

int runCommand(const char *command) {
    // A null command is recorded as an empty string, so commandsRun has one entry per call.
    commandsRun.emplace_back(command != nullptr ? command : "");
    return 1;
}

} // namespace

// Refilling may move the vector's storage, so the module has to request the interface info again
// before reading selItems. IDs are not checked against kItems, and their order and duplicates are
// kept.
void selectItems(const std::vector<unsigned> &ids) {
    selection.clear();
    for (unsigned id : ids) selection.push_back(toItemID(id));
    selection.push_back(nullptr);
}

void *smokeGlobal(const char *serviceName, int) {
    const std::string name = serviceName != nullptr ? serviceName : "";
    // Some services are a bare function and others a struct of callbacks; for the former the
    // function's own address is returned as the void pointer.
    if (name == LWDIRINFOFUNC_GLOBAL) return reinterpret_cast<void *>(directory);
    if (name == LWFILEREQFUNC_GLOBAL) return reinterpret_cast<void *>(fileRequest);
    // The cast only fits the void pointer return type: the table is a const object, and writing
    // through the result would be undefined.
    if (name == LWITEMINFO_GLOBAL) return const_cast<LWItemInfo *>(&itemInfo);
    if (name == LWMESSAGEFUNCS_GLOBAL) return const_cast<LWMessageFuncs *>(&messageFuncs);
    if (name == LWOBJECTINFO_GLOBAL) return const_cast<LWObjectInfo *>(&objectInfo);
    if (name == LWPANELFUNCS_GLOBAL) return &smokePanelFuncs;
    if (name == LWRASTERFUNCS_GLOBAL) return &smokeRasterFuncs;
    if (name == LWCOMMANDINTERFACE_GLOBAL) return reinterpret_cast<void *>(runCommand);
    if (name == LWINTERFACEINFO_GLOBAL) {
        // Taken anew on each request, as selectItems may have moved the list since the last one.
        interfaceInfo.selItems = selection.data();
        return &interfaceInfo;
    }
    return nullptr; // "Color Picker" and everything else
}
