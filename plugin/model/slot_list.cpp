// SlotList operations. Freed slots are reused by the next append, so the
// order of the array says nothing about the order of the list.
#include "model/slot_list.h"

#include <cstdlib>
#include <cstring>

SlotList *newSlotList(int32_t capacity, int32_t growth) {
    auto *list = static_cast<SlotList *>(std::calloc(1, sizeof(SlotList)));
    if (list == nullptr) return nullptr;
    list->slots =
        capacity > 0 ? static_cast<Slot *>(std::calloc(static_cast<size_t>(capacity), sizeof(Slot))) : nullptr;
    if (capacity > 0 && list->slots == nullptr) {
        std::free(list);
        return nullptr;
    }
    list->count = 0;
    list->head = -1;
    list->capacity = capacity > 0 ? capacity : 0;
    list->growth = growth;
    return list;
}

void freeSlotList(SlotList *list) {
    if (list == nullptr) return;
    std::free(list->slots);
    std::free(list);
}

int32_t slotAt(const SlotList *list, int32_t position) {
    if (list == nullptr || list->count == 0 || position >= list->count) return -1;
    if (position < 0) position = list->count - 1;
    int32_t slot = list->head;
    for (int32_t step = 0; step < position && list->slots[slot].next != -1; ++step) slot = list->slots[slot].next;
    return slot;
}

static int32_t freeSlot(SlotList *list) {
    for (int32_t i = 0; i < list->capacity; ++i)
        if (list->slots[i].inUse == 0) return i;
    // A growth of 0 or less would never make room; grow by one slot instead.
    int32_t growth = list->growth > 0 ? list->growth : 1;
    int32_t oldCapacity = list->capacity;
    auto *grown = static_cast<Slot *>(std::calloc(static_cast<size_t>(oldCapacity + growth), sizeof(Slot)));
    if (grown == nullptr) return -1;
    if (oldCapacity > 0) std::memcpy(grown, list->slots, sizeof(Slot) * static_cast<size_t>(oldCapacity));
    std::free(list->slots);
    list->slots = grown;
    list->capacity = oldCapacity + growth;
    return oldCapacity;
}

int32_t append(SlotList *list, uintptr_t payload) {
    if (list == nullptr) return -1;
    int32_t chosen = freeSlot(list);
    if (chosen < 0) return -1;
    Slot &slot = list->slots[chosen];
    slot.inUse = 1;
    slot.payload = payload;
    slot.prev = -1;
    slot.next = -1;
    int32_t position = list->count;
    if (list->count == 0) {
        list->head = chosen;
    } else {
        int32_t last = slotAt(list, -1);
        list->slots[last].next = chosen;
        slot.prev = last;
    }
    list->count += 1;
    return position;
}

void removeAt(SlotList *list, int32_t position) {
    int32_t index = slotAt(list, position);
    if (index < 0) return;
    Slot &slot = list->slots[index];
    if (slot.prev == -1) {
        if (list->count == 1) {
            list->head = -1;
        } else {
            list->head = slot.next;
            list->slots[slot.next].prev = -1;
        }
    } else {
        list->slots[slot.prev].next = slot.next;
        if (slot.next != -1) list->slots[slot.next].prev = slot.prev;
    }
    slot.inUse = 0;
    slot.payload = 0;
    list->count -= 1;
}

void swapPayloads(SlotList *list, int32_t a, int32_t b) {
    int32_t slotA = slotAt(list, a);
    int32_t slotB = slotAt(list, b);
    if (slotA < 0 || slotB < 0) return;
    uintptr_t payload = list->slots[slotA].payload;
    list->slots[slotA].payload = list->slots[slotB].payload;
    list->slots[slotB].payload = payload;
}

uintptr_t payloadAt(const SlotList *list, int32_t position) {
    int32_t index = slotAt(list, position);
    return index < 0 ? 0 : list->slots[index].payload;
}

void setPayloadAt(SlotList *list, int32_t position, uintptr_t payload) {
    int32_t index = slotAt(list, position);
    if (index >= 0) list->slots[index].payload = payload;
}

void clear(SlotList *list) {
    if (list == nullptr) return;
    list->count = 0;
    for (int32_t i = 0; i < list->capacity; ++i) {
        list->slots[i].inUse = 0;
        list->slots[i].payload = 0;
    }
}

void fillPayloads(SlotList *list, uintptr_t payload) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->capacity; ++i)
        if (list->slots[i].inUse != 0) list->slots[i].payload = payload;
}

int32_t removeWhere(SlotList *list, bool (*drop)(uintptr_t payload, void *context), void *context) {
    if (list == nullptr || drop == nullptr || list->count <= 0) return 0;
    int32_t removed = 0;
    int32_t index = list->head;
    for (int32_t left = list->count; left > 0 && index >= 0; --left) {
        Slot &slot = list->slots[index];
        int32_t next = slot.next;
        if (drop(slot.payload, context)) {
            if (slot.prev == -1)
                list->head = next;
            else
                list->slots[slot.prev].next = next;
            if (next != -1) list->slots[next].prev = slot.prev;
            slot.inUse = 0;
            slot.payload = 0;
            ++removed;
        }
        index = next;
    }
    list->count -= removed;
    return removed;
}

int32_t appendAll(SlotList *list, const uintptr_t *payloads, int32_t count) {
    if (list == nullptr || count < 0 || (count > 0 && payloads == nullptr)) return -1;
    int32_t unused = 0;
    for (int32_t i = 0; i < list->capacity; ++i) unused += list->slots[i].inUse == 0 ? 1 : 0;
    if (unused < count) {
        // As many growth steps as single appends would take, made at once.
        int64_t growth = list->growth > 0 ? list->growth : 1;
        int64_t steps = (count - unused + growth - 1) / growth;
        int64_t capacity = list->capacity + steps * growth;
        if (capacity > INT32_MAX) return -1;
        auto *grown = static_cast<Slot *>(std::calloc(static_cast<size_t>(capacity), sizeof(Slot)));
        if (grown == nullptr) return -1;
        if (list->capacity > 0) std::memcpy(grown, list->slots, sizeof(Slot) * static_cast<size_t>(list->capacity));
        std::free(list->slots);
        list->slots = grown;
        list->capacity = static_cast<int32_t>(capacity);
    }
    int32_t first = list->count;
    int32_t last = slotAt(list, -1);
    int32_t scan = 0;
    for (int32_t k = 0; k < count; ++k) {
        while (list->slots[scan].inUse != 0) ++scan;
        Slot &slot = list->slots[scan];
        slot.inUse = 1;
        slot.payload = payloads[k];
        slot.prev = last;
        slot.next = -1;
        if (last < 0)
            list->head = scan;
        else
            list->slots[last].next = scan;
        last = scan;
        list->count += 1;
    }
    return first;
}
