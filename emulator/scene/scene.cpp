// Item lookup, default Schematic positions and the selection.
#include "scene/scene.h"

#include <algorithm>

namespace emu {

void Scene::forgetInstance(const MasterInstance *master) {
    for (SceneSegment &segment : file.segments)
        if (segment.instance == master) segment.instance = nullptr;
}

Item *Scene::find(uint32_t id) {
    for (Item &item : items)
        if (item.id == id) return &item;
    return nullptr;
}

const Item *Scene::find(uint32_t id) const { return const_cast<Scene *>(this)->find(id); }

Item &Scene::add(Item item) {
    items.push_back(std::move(item));
    return items.back();
}

void Scene::schemaPos(const Item &item, double &x, double &y) const {
    if (item.placed) {
        x = item.schemaX;
        y = item.schemaY;
        return;
    }
    int index = 0;
    for (const Item &other : items) {
        if (&other == &item) break;
        if (other.type == item.type) ++index;
    }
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
