// Finding a picker's broken references: one pass over each tab, with the
// scene's items looked up in hash tables.
#include "picker/picker_check.h"

#include <unordered_map>
#include <unordered_set>

namespace emu {

size_t PickerCheck::errors() const {
    size_t count = 0;
    for (const TabCheck &tab : tabs) count += tab.missing.size() + tab.ambiguous.size();
    return count;
}

size_t PickerCheck::warnings() const {
    size_t count = 0;
    for (const TabCheck &tab : tabs) count += tab.duplicate.size() + tab.overlaps.size();
    return count;
}

SceneNames::SceneNames(const Scene &scene) {
    byId_.reserve(scene.items.size());
    byName_.reserve(scene.items.size());
    for (const Item &item : scene.items) {
        byId_.emplace(item.id, &item);
        byName_[item.name] += 1;
    }
}

const Item *SceneNames::find(uint32_t id) const {
    auto found = byId_.find(id);
    return found != byId_.end() ? found->second : nullptr;
}

int SceneNames::count(const std::string &name) const {
    auto found = byName_.find(name);
    return found != byName_.end() ? found->second : 0;
}

namespace {

// Buttons are grouped by their (x, y); a group of two or more distinct
// items is an overlap. The same item listed twice is a duplicate instead.
void findOverlaps(const SceneNames &scene, const StoredTab &stored, const PickerTab &exported, TabCheck &check) {
    constexpr size_t kNoGroup = static_cast<size_t>(-1);
    struct Place {
        uint32_t first;
        size_t group = kNoGroup;
    };
    std::unordered_map<uint64_t, Place> places;
    std::unordered_set<uint64_t> grouped; // (group, item)
    places.reserve(stored.items.size());
    for (size_t i = 0; i < stored.items.size(); ++i) {
        const PickerItem &button = exported.items[i];
        uint32_t id = stored.items[i];
        const Item *item = scene.find(id);
        if (item == nullptr) continue;
        uint64_t key = (uint64_t{static_cast<uint32_t>(button.x)} << 32) | static_cast<uint32_t>(button.y);
        auto [entry, added] = places.try_emplace(key, Place{id});
        if (added) continue;
        Place &place = entry->second;
        if (place.group == kNoGroup) {
            if (place.first == id) continue;
            place.group = check.overlaps.size();
            check.overlaps.push_back({button.x, button.y, {{place.first, scene.find(place.first)->name}}});
            grouped.insert((uint64_t{place.group} << 32) | place.first);
        }
        if (grouped.insert((uint64_t{place.group} << 32) | id).second)
            check.overlaps[place.group].items.push_back({id, item->name});
    }
}

} // namespace

PickerCheck checkPicker(const SceneNames &scene, const StoredPicker &stored, const PickerFile *exported) {
    PickerCheck check;
    check.character = stored.character;
    bool placesKnown = exported != nullptr && exported->tabs.size() == stored.tabs.size();
    for (size_t t = 0; t < stored.tabs.size(); ++t) {
        const StoredTab &tab = stored.tabs[t];
        TabCheck &result = check.tabs.emplace_back();
        result.name = tab.name;
        result.items = tab.items.size();
        std::unordered_map<uint32_t, int> times;
        times.reserve(tab.items.size());
        for (uint32_t id : tab.items) {
            int &count = times[id];
            count += 1;
            const Item *item = count <= 2 ? scene.find(id) : nullptr;
            if (count == 2) result.duplicate.push_back({id, item != nullptr ? item->name : std::string()});
            if (count != 1) continue;
            if (item == nullptr) {
                result.missing.push_back(id);
                continue;
            }
            int sharedBy = scene.count(item->name);
            if (sharedBy > 1) result.ambiguous.push_back({id, item->name, sharedBy});
        }
        if (placesKnown && exported->tabs[t].items.size() == tab.items.size())
            findOverlaps(scene, tab, exported->tabs[t], result);
    }
    return check;
}

} // namespace emu
