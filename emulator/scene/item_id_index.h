// Item IDs to the place of their first item. Layout numbers the objects,
// lights and cameras of a scene 0..N-1 after their type digit, so those IDs
// index a flat array of their type directly: items looked up in order read
// neighbouring entries. Bones (whose IDs spread their numbers over the high
// digits) and IDs far beyond their type's count go to a flat hash table
// (open addressing, linear probing, at most half full).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class ItemIdIndex {
  public:
    static constexpr size_t kNone = SIZE_MAX;

    void clear() {
        for (std::vector<uint32_t> &places : direct_) places.clear();
        slots_.clear();
        hashed_ = 0;
    }

    // Room for `count` items in all.
    void reserve(size_t count) {
        size_t size = slots_.empty() ? 64 : slots_.size();
        while (size < count / 4) size *= 2; // bones, mostly
        if (size > slots_.size()) rehash(size);
    }

    // Keeps the place of the first item with that ID.
    void insert(uint32_t id, size_t place) {
        auto stored = static_cast<uint32_t>(place + 1);
        if (hashed(id) != 0) return;
        if (uint32_t *entry = directSlot(id)) {
            if (*entry == 0) *entry = stored;
            return;
        }
        if (2 * (hashed_ + 1) > slots_.size()) rehash(slots_.empty() ? 64 : 2 * slots_.size());
        uint64_t &slot = slots_[probe(id)];
        if (slot != 0) return;
        slot = (static_cast<uint64_t>(id) << 32) | stored;
        hashed_ += 1;
    }

    size_t find(uint32_t id) const {
        uint32_t stored = direct(id);
        if (stored == 0) stored = hashed(id);
        return stored == 0 ? kNone : stored - 1;
    }

  private:
    // The entry of `id` in its type's array, 0 when there is none.
    uint32_t direct(uint32_t id) const {
        uint32_t type = id >> 28, number = id & 0x0fffffffu;
        if (type < 1 || type > 3 || number >= direct_[type - 1].size()) return 0;
        return direct_[type - 1][number];
    }

    // The same for inserting: the array grown to `id` when it lies within
    // twice its entries; null for an ID that goes to the table.
    uint32_t *directSlot(uint32_t id) {
        uint32_t type = id >> 28, number = id & 0x0fffffffu;
        if (type < 1 || type > 3) return nullptr;
        std::vector<uint32_t> &places = direct_[type - 1];
        if (number >= places.size()) {
            if (number >= 2 * places.size() + 1024) return nullptr;
            places.resize(std::max<size_t>(number + 1, 2 * places.size()), 0);
        }
        return &places[number];
    }

    uint32_t hashed(uint32_t id) const { return slots_.empty() ? 0 : static_cast<uint32_t>(slots_[probe(id)]); }

    // The slot that holds `id`, or the empty one where it would go.
    size_t probe(uint32_t id) const {
        size_t mask = slots_.size() - 1;
        size_t at = (static_cast<uint64_t>(id) * 0x9e3779b97f4a7c15ull >> 32) & mask;
        while (slots_[at] != 0 && static_cast<uint32_t>(slots_[at] >> 32) != id) at = (at + 1) & mask;
        return at;
    }

    void rehash(size_t size) {
        std::vector<uint64_t> old = std::move(slots_);
        slots_.assign(size, 0);
        for (uint64_t slot : old)
            if (slot != 0) slots_[probe(static_cast<uint32_t>(slot >> 32))] = slot;
    }

    std::vector<uint32_t> direct_[3]; // objects, lights, cameras: place + 1 by number, 0 for none
    std::vector<uint64_t> slots_;     // the ID in the high half, its place + 1 in the low; 0 is empty
    size_t hashed_ = 0;
};

} // namespace emu
