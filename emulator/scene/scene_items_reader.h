// Reads the items of a Layout text scene: their declarations and the
// property lines that apply to the item declared last.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene.h"
#include "scene/scene_words.h"

namespace emu {

// Fed the scene's top-level lines one at a time (lines inside plug-in blocks
// and { } blocks are not items and must not be fed).
class SceneItemsReader {
  public:
    // False with `reason` for a property line that cannot be read.
    bool line(std::string_view text, std::string &reason);
    // The same for a line already split into its first word and the rest.
    bool line(SceneKeyword keyword, std::string_view rest, std::string &reason);
    // The items read so far.
    std::vector<Item> finish();
    // Object ID: the object's file as the scene names it.
    std::map<uint32_t, std::string> takeObjectFiles() { return std::move(objectFiles_); }

    static bool isDeclaration(std::string_view keyword);
    // Whether an item was given the ID its place in the file gives it,
    // having none of its own.
    bool derivedIds() const { return derivedIds_; }

    // Items are declared into `slots`, `count` items already made, instead
    // of a list of the reader's own (for one of several readers of one
    // scene). A declaration past them is read into a spare item and makes
    // overflowed() true.
    void declareInto(Item *slots, size_t count) {
        slots_ = slots;
        slotCount_ = count;
    }
    size_t declaredInto() const { return used_; }
    bool overflowed() const { return overflowed_; }

    // For a reader that knows how far it is: before the item list grows,
    // room for as many items as the `remaining` bytes hold at the rate of
    // the `read` bytes since the first declaration, so that a large list is
    // not copied each time it doubles.
    void expectMore(size_t read, size_t remaining) {
        if (slots_ == nullptr && items_.size() >= 1024 && items_.size() == items_.capacity()) expect(read, remaining);
    }

  private:
    void expect(size_t read, size_t remaining);
    // With the ID the line gives (eight hexadecimal digits), or, without
    // one, the ID its place in the file gives it.
    Item &declare(ItemType type, std::string_view idWord);
    Item &declare(ItemType type, const uint32_t *id);

    std::vector<Item> items_;
    std::map<uint32_t, std::string> objectFiles_;
    uint32_t counters_[5] = {}; // next index per type, for files without IDs
    uint32_t objectIndex_ = 0;
    uint32_t bonesInObject_ = 0;
    size_t last_ = SIZE_MAX; // the item property lines apply to
    bool derivedIds_ = false;
    Item *slots_ = nullptr;
    size_t slotCount_ = 0;
    size_t used_ = 0;
    bool overflowed_ = false;
    Item spare_;
    Item &itemAt(size_t index) {
        return slots_ == nullptr ? items_[index] : index < slotCount_ ? slots_[index] : spare_;
    }
};

// An item ID as scene lines write it: eight hexadecimal digits, either case.
bool hexItemId(std::string_view word, uint32_t &id);

} // namespace emu
