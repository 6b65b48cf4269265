// Reads the items of a Layout text scene: their declarations and the
// property lines that apply to the item declared last.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene.h"

namespace emu {

// Fed the scene's top-level lines one at a time (lines inside plug-in blocks
// and { } blocks are not items and must not be fed).
class SceneItemsReader {
  public:
    // False with `reason` for a property line that cannot be read.
    bool line(std::string_view text, std::string &reason);
    // The items read so far, with forward parent references resolved.
    std::vector<Item> finish();
    // Object ID: the object's file as the scene names it.
    std::map<uint32_t, std::string> takeObjectFiles() { return std::move(objectFiles_); }

    static bool isDeclaration(std::string_view keyword);

  private:
    Item &declare(ItemType type, std::string_view idWord);

    std::vector<Item> items_;
    std::map<uint32_t, std::string> objectFiles_;
    std::vector<std::pair<size_t, uint32_t>> parents_; // item index, parent ID
    uint32_t counters_[5] = {};                        // next index per type, for files without IDs
    uint32_t objectIndex_ = 0;
    uint32_t bonesInObject_ = 0;
    size_t last_ = SIZE_MAX; // the item property lines apply to
};

// An item ID as scene lines write it: eight hexadecimal digits, either case.
bool hexItemId(std::string_view word, uint32_t &id);

// The first word of a line and the rest after it.
std::string_view firstWord(std::string_view line, std::string_view *rest = nullptr);

} // namespace emu
