// Item lookup, default Schematic positions and the selection.
#include "scene/scene.h"

#include <algorithm>

#include "lwglobsrv.h"

namespace emu {

void Scene::forgetInstance(const MasterInstance *master) {
    for (SceneSegment &segment : file.segments)
        if (segment.instance == master) segment.instance = nullptr;
}

void Scene::index(size_t from) const {
    byId_.reserve(items.size());
    if (from == 0) indexInType_.reserve(items.size());
    for (size_t i = from; i < items.size(); ++i) {
        byId_.insert(items[i].id, i);
        indexInType_.push_back(typeCounts_[static_cast<int>(items[i].type) % 5]++);
    }
}

// A vector assigned anew (or grown past its storage) is indexed from the
// start; one grown in place only for its new items.
void Scene::indexAll() const {
    if (items.data() != indexedData_ || indexInType_.size() > items.size()) {
        byId_.clear();
        indexInType_.clear();
        for (uint32_t &count : typeCounts_) count = 0;
        indexedData_ = items.data();
    }
    index(indexInType_.size());
}

Item *Scene::find(uint32_t id) {
    indexAll();
    size_t found = byId_.find(id);
    return found == ItemIdIndex::kNone ? nullptr : &items[found];
}

const Item *Scene::find(uint32_t id) const { return const_cast<Scene *>(this)->find(id); }

Item &Scene::add(Item item) {
    indexAll();
    items.push_back(std::move(item));
    indexedData_ = items.data();
    index(items.size() - 1);
    return items.back();
}

void Scene::schemaPos(const Item &item, double &x, double &y) const {
    if (item.placed) {
        x = item.schemaX;
        y = item.schemaY;
        return;
    }
    indexAll();
    uint32_t index = indexInType_[indexOf(item)];
    x = 2.0 * (static_cast<int>(item.type) - 1);
    y = index == 0 ? 0.0 : -static_cast<double>(index); // never -0
}

bool Scene::select(uint32_t id) {
    if (find(id) == nullptr) return false;
    selection.assign(1, id);
    return true;
}

bool Scene::addToSelection(uint32_t id) {
    if (find(id) == nullptr) return false;
    if (std::find(selection.begin(), selection.end(), id) == selection.end()) selection.push_back(id);
    return true;
}

bool Scene::moveItem(uint32_t id, double x, double y) {
    const Item *item = find(id);
    return item != nullptr && (item->flags & LWITEMF_LOCKED) == 0 && placeItem(id, x, y);
}

bool Scene::placeItem(uint32_t id, double x, double y) {
    Item *item = find(id);
    if (item == nullptr) return false;
    if (item->placed && item->schemaX == x && item->schemaY == y) return false;
    item->placed = true;
    item->schemaX = x;
    item->schemaY = y;
    moved.insert(id);
    return true;
}

const char *itemTypeName(ItemType type) {
    switch (type) {
    case ItemType::Object: return "object";
    case ItemType::Light: return "light";
    case ItemType::Camera: return "camera";
    case ItemType::Bone: return "bone";
    }
    return "?";
}

int lwItemType(ItemType type) {
    switch (type) {
    case ItemType::Object: return LWI_OBJECT;
    case ItemType::Light: return LWI_LIGHT;
    case ItemType::Camera: return LWI_CAMERA;
    case ItemType::Bone: return LWI_BONE;
    }
    return -1;
}

} // namespace emu
