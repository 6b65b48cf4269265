// The scene as the emulator models it: items with their 32-bit IDs and the
// ordered item selection.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lwtypes.h"
#include "scene/item_id_index.h"
#include "scene/scene_text.h"

namespace emu {

struct MasterInstance;

// The two forms of a scene file; `AsLoaded` is the form the scene was read in.
enum class SceneForm { AsLoaded, Text, Binary };

// One stretch of a scene file as it was read. A plain segment is written back
// byte for byte. A segment with an `instance` frames a Tessarune block: `text`
// is its "Plugin MasterHandler N Tessarune" line, the body is written by the
// instance's save function, then `closing` (the "EndPlugin" line) follows.
struct SceneSegment {
    SceneText text;
    const MasterInstance *instance = nullptr;
    std::string closing;
    std::string eol = "\n"; // line ending used inside the block
    // Binary form, plain segments: chunks of kinds the reader does not know
    // that stood before `text`, headers and all, written back as they were.
    std::string kept;
    bool isBlock() const { return !closing.empty(); }
};

// What is needed to write a loaded scene back unchanged: the segments in file
// order, and where blocks of instances added later go.
struct SceneFileLayout {
    SceneForm form = SceneForm::Text;
    std::vector<SceneSegment> segments;
    size_t insertSegment = 0; // new blocks go before byte `insertOffset` of this plain segment
    size_t insertOffset = 0;
    bool blankAfterInsert = false; // inserted before the items: a blank line separates them
    int masterHandlers = 0;        // "Plugin MasterHandler" blocks in the file, for numbering new ones
    std::string eol = "\n";
};

// The first hexadecimal digit of an item ID is its type.
enum class ItemType { Object = 1, Light = 2, Camera = 3, Bone = 4 };

struct Item {
    uint32_t id = 0;
    ItemType type = ItemType::Object;
    std::string name;
    uint32_t parent = 0; // 0: none
    bool placed = false; // has a Schematic position of its own
    double schemaX = 0;
    double schemaY = 0;
    int points = -1;    // -1: not known; counts as having points
    uint32_t flags = 0; // LWITEMF_... bits
};

class Scene {
  public:
    // In order of declaration. The lookups below keep an index of it, made
    // again when the vector was assigned anew; an item's ID or type is not
    // changed in place.
    std::vector<Item> items;
    std::vector<uint32_t> selection;             // in order of selection
    SceneFileLayout file;                        // empty for a scene that was never loaded
    std::map<uint32_t, std::string> objectFiles; // object ID: its file as the scene names it

    // An instance's block is left out when the scene is next saved; called as
    // the instance is destroyed, so that a new instance at the same address
    // is not taken for it.
    void forgetInstance(const MasterInstance *master);

    // The first item with that ID, in constant time.
    Item *find(uint32_t id);
    const Item *find(uint32_t id) const;
    Item &add(Item item);
    // After items were renumbered or removed in place: the lookups index
    // them afresh.
    void reindex() { indexedData_ = nullptr; }
    // Where `item` (an element of `items`) stands in it.
    size_t indexOf(const Item &item) const { return static_cast<size_t>(&item - items.data()); }

    // The Schematic position: the item's own, or the default of an item that
    // was never placed (x = 2 × (type − 1), y = −(its index among its type)).
    void schemaPos(const Item &item, double &x, double &y) const;

    // Replace the selection with one item, or add one to it; false for an ID
    // that names no item.
    bool select(uint32_t id);
    bool addToSelection(uint32_t id);

    // Places an item in the Schematic view, as dragging it there does; a
    // locked item stays where it is. True when the item moved. Saving writes
    // the new place into the item's SchematicPosition line.
    bool moveItem(uint32_t id, double x, double y);
    // The same, locked or not: for an arrangement that names a locked item.
    bool placeItem(uint32_t id, double x, double y);
    std::set<uint32_t> moved; // items moved since the file was read or last written

  private:
    void index(size_t from) const;
    void indexAll() const;

    mutable ItemIdIndex byId_;                  // ID: its first item
    mutable std::vector<uint32_t> indexInType_; // per item: how many of its type come before it
    mutable uint32_t typeCounts_[5] = {};       // per type digit, over the indexed items
    mutable const Item *indexedData_ = nullptr; // the storage the index was made for
};

inline LWItemID toItemID(uint32_t id) { return reinterpret_cast<LWItemID>(static_cast<uintptr_t>(id)); }
inline uint32_t fromItemID(LWItemID id) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)); }

const char *itemTypeName(ItemType type);
int lwItemType(ItemType type);

} // namespace emu
