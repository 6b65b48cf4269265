// SlotList: an ordered list of pointer-sized payloads in a growable array of
// slots linked by indices, addressed by position. A list owns its slot array,
// never its payloads.
#pragma once

#include <cstdint>

struct Slot {
    int32_t inUse;
    uintptr_t payload;
    int32_t prev;
    int32_t next;
};

struct SlotList {
    int32_t count;
    int32_t head;
    Slot *slots;
    int32_t capacity;
    int32_t growth;
};

// Positions count from 0 in list order; a negative position means the last
// element, a position at or beyond `count` means none.
SlotList *newSlotList(int32_t capacity, int32_t growth); // null when memory runs out
void freeSlotList(SlotList *list);
// Position of the new element, or -1 when the array could not grow (the list
// is then unchanged).
int32_t append(SlotList *list, uintptr_t payload);
void removeAt(SlotList *list, int32_t position);
void swapPayloads(SlotList *list, int32_t a, int32_t b);
uintptr_t payloadAt(const SlotList *list, int32_t position); // 0 when there is none
void setPayloadAt(SlotList *list, int32_t position, uintptr_t payload);
void clear(SlotList *list);
// Gives every element the same payload, in one pass over the slot array.
void fillPayloads(SlotList *list, uintptr_t payload);
// Removes every element for whose payload `drop` answers true, in one pass
// along the links; the rest keep their order. `drop` sees each payload once,
// in list order, and may free a payload it drops. Number removed.
int32_t removeWhere(SlotList *list, bool (*drop)(uintptr_t payload, void *context), void *context);
// Appends `count` payloads in order, leaving the list as that many `append`s
// would (the same slots, the same capacity) in one pass instead of a walk to
// the end for each. Position of the first, or -1 when the array could not
// grow (the list is then unchanged).
int32_t appendAll(SlotList *list, const uintptr_t *payloads, int32_t count);

// Slot index of the element at a position, or -1; the walk every positional
// operation starts with.
int32_t slotAt(const SlotList *list, int32_t position);

// Full passes follow the links once instead of walking from `head` for every
// position: `for (uintptr_t p : payloads(list))`.
struct SlotPayloads {
    const SlotList *list;
    struct Iterator {
        const SlotList *list;
        int32_t slot;
        int32_t left; // elements still to visit; guards against a broken chain
        uintptr_t operator*() const { return list->slots[slot].payload; }
        Iterator &operator++() {
            slot = --left > 0 ? list->slots[slot].next : -1;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return slot != other.slot; }
    };
    Iterator begin() const {
        bool empty = list == nullptr || list->count <= 0;
        return {list, empty ? -1 : list->head, empty ? 0 : list->count};
    }
    Iterator end() const { return {list, -1, 0}; }
};
inline SlotPayloads payloads(const SlotList *list) { return {list}; }

// A SlotList whose payloads are pointers to T: the same record and the same
// operations, with the casts in one place.
template <typename T> struct SlotListOf : SlotList {};

template <typename T> SlotListOf<T> *newSlotListOf(int32_t capacity, int32_t growth) {
    return static_cast<SlotListOf<T> *>(newSlotList(capacity, growth));
}
template <typename T> int32_t append(SlotListOf<T> *list, T *payload) {
    return append(static_cast<SlotList *>(list), reinterpret_cast<uintptr_t>(payload));
}
template <typename T> T *payloadAt(const SlotListOf<T> *list, int32_t position) {
    return reinterpret_cast<T *>(payloadAt(static_cast<const SlotList *>(list), position));
}
template <typename T> void setPayloadAt(SlotListOf<T> *list, int32_t position, T *payload) {
    setPayloadAt(static_cast<SlotList *>(list), position, reinterpret_cast<uintptr_t>(payload));
}

template <typename T> struct SlotPointers {
    const SlotListOf<T> *list;
    struct Iterator {
        SlotPayloads::Iterator inner;
        T *operator*() const { return reinterpret_cast<T *>(*inner); }
        Iterator &operator++() {
            ++inner;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return inner != other.inner; }
    };
    Iterator begin() const { return {SlotPayloads{list}.begin()}; }
    Iterator end() const { return {SlotPayloads{list}.end()}; }
};
template <typename T> SlotPointers<T> payloads(const SlotListOf<T> *list) { return {list}; }
