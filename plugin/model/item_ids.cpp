// The picker's item IDs for the host: each ID once, and the renumbering
// after a scene edit. Both sort once instead of searching for every row, so
// a deletion that renumbers thousands of items in a large picker stays cheap.
#include "model/item_ids.h"

#include <algorithm>
#include <cstdlib>

namespace {

uintptr_t key(LWItemID id) { return reinterpret_cast<uintptr_t>(id); }

struct IdPair {
    uintptr_t from;
    LWItemID to;
    int32_t order; // place in the host's list: of equal `from`s the first counts
};

struct IdMapping {
    const LWItemID *list;
    int32_t count;  // pairs before the terminator
    IdPair *sorted; // by (from, order); null when memory ran out, then `list` is searched
    int32_t renumbered;
};

bool pairBefore(const IdPair &a, const IdPair &b) { return a.from != b.from ? a.from < b.from : a.order < b.order; }

// True with `*to` set when the list names `id`.
bool lookUp(const IdMapping &mapping, LWItemID id, LWItemID *to) {
    if (mapping.sorted == nullptr) {
        for (int32_t i = 0; i < mapping.count; ++i) {
            if (mapping.list[2 * i] != id) continue;
            *to = mapping.list[2 * i + 1];
            return true;
        }
        return false;
    }
    const IdPair *first = mapping.sorted, *end = first + mapping.count;
    const IdPair *found =
        std::lower_bound(first, end, key(id), [](const IdPair &pair, uintptr_t from) { return pair.from < from; });
    if (found == end || found->from != key(id)) return false;
    *to = found->to;
    return true;
}

// Every row is looked up by the ID it had before the call, so no pair sees
// another pair's result. A row whose item is gone is freed and dropped.
bool mapRow(uintptr_t payload, void *context) {
    auto *item = reinterpret_cast<TabItem *>(payload);
    auto *mapping = static_cast<IdMapping *>(context);
    LWItemID to = LWITEM_NULL;
    if (item == nullptr || !lookUp(*mapping, item->id, &to)) return false;
    if (to == LWITEM_NULL) {
        std::free(item);
        return true;
    }
    if (to != item->id) mapping->renumbered = 1;
    item->id = to;
    return false;
}

} // namespace

const LWItemID *usedItemIds(Character *character) {
    if (character == nullptr) return nullptr;
    std::free(character->usedIds);
    character->usedIds = nullptr;
    size_t rows = 0;
    for (Tab *tab : payloads(character->tabs)) rows += static_cast<size_t>(tab->items->count);
    auto *ids = static_cast<LWItemID *>(std::calloc(rows + 1, sizeof(LWItemID)));
    auto *byId = rows > 0 ? static_cast<size_t *>(std::malloc(rows * sizeof(size_t))) : nullptr;
    if (ids == nullptr || (rows > 0 && byId == nullptr)) {
        std::free(ids);
        std::free(byId);
        return nullptr;
    }
    size_t count = 0;
    for (Tab *tab : payloads(character->tabs))
        for (TabItem *item : payloads(tab->items)) ids[count++] = item->id;

    // Rows ordered by (ID, row): in each run of one ID the first is the row
    // where it was first seen; the later ones are cleared, from the back so
    // that every comparison still sees both IDs.
    for (size_t i = 0; i < count; ++i) byId[i] = i;
    std::sort(byId, byId + count,
              [ids](size_t a, size_t b) { return key(ids[a]) != key(ids[b]) ? key(ids[a]) < key(ids[b]) : a < b; });
    for (size_t k = count; k-- > 1;)
        if (ids[byId[k]] == ids[byId[k - 1]]) ids[byId[k]] = LWITEM_NULL;
    std::free(byId);

    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
        if (ids[i] != LWITEM_NULL) ids[kept++] = ids[i];
    ids[kept] = LWITEM_NULL;
    character->usedIds = ids;
    return ids;
}

ItemIdChange changeItemIds(Character *character, const LWItemID *idList) {
    if (character == nullptr || idList == nullptr) return ITEM_IDS_UNCHANGED;
    IdMapping mapping{idList, 0, nullptr, 0};
    while (idList[2 * mapping.count] != LWITEM_NULL) ++mapping.count;
    if (mapping.count == 0) return ITEM_IDS_UNCHANGED;
    mapping.sorted = static_cast<IdPair *>(std::malloc(sizeof(IdPair) * static_cast<size_t>(mapping.count)));
    if (mapping.sorted != nullptr) {
        for (int32_t i = 0; i < mapping.count; ++i) mapping.sorted[i] = {key(idList[2 * i]), idList[2 * i + 1], i};
        std::sort(mapping.sorted, mapping.sorted + mapping.count, pairBefore);
    }
    int32_t removed = 0;
    for (Tab *tab : payloads(character->tabs)) removed += removeWhere(tab->items, mapRow, &mapping);
    std::free(mapping.sorted);
    if (removed > 0) return ITEM_ROWS_REMOVED;
    return mapping.renumbered != 0 ? ITEM_IDS_RENUMBERED : ITEM_IDS_UNCHANGED;
}
