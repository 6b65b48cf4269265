// What the page shows of the session, as JSON texts: the items with their
// Schematic places, the selection, the master instances, the open panel with
// its controls, and the rows of the editor's item list. A SessionView reads
// them on the session thread and keeps them between publishes: what costs
// (the items of a large scene, the pickers every instance saves, the items
// each one uses) is read again only when the session's change count moved,
// and an item's text is made again only when the item differs.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene/scene.h"

namespace emu {

class Session;
struct Panel;

// The panel the user sees: the newest shown panel, else the newest one made.
Panel *visiblePanel(const Session &session);

// What every master instance saves, one after another: the pickers as the
// next Save would write them, to tell whether anything is left unsaved.
std::string savedPickers(Session &host);

// An item ID as `tessarune info` prints it: eight hexadecimal digits.
std::string itemIdText(uint32_t id);

class SessionView {
  public:
    // Reads the session again when its change count moved since the last
    // read (or `force`); answers whether it read.
    bool read(Session &host, bool force = false);

    // The items' JSON texts in scene order; the indices of those whose text
    // changed at the last read (all of them when their number changed), and
    // a count that grows whenever any did.
    const std::vector<std::string> &items() const { return itemTexts_; }
    const std::vector<size_t> &changedItems() const { return changedItems_; }
    uint64_t itemsGeneration() const { return itemsGeneration_; }
    // Grows whenever an item's name changed or items came or went.
    uint64_t namesGeneration() const { return namesGeneration_; }
    bool hasItemNamed(const std::string &name) const { return names_.count(name) != 0; }

    // savedPickers() as of the last read.
    const std::string &pickers() const { return pickers_; }

    // The JSON texts of the state's parts of the same names ("panel" without
    // its frame, which the caller adds).
    const std::string &selection() const { return selection_; }
    const std::string &instances() const { return instances_; }
    // "editorItems": the rows the open editor's item list shows, each
    // {"row", "id", "name", "missing"}, from the editor's data (the current
    // tab's item IDs as the instance saves them): an ID no item has keeps
    // its row, with an empty name and "missing" true.
    const std::string &editorItems() const { return editorItems_; }
    std::string panel(uint64_t frame) const;

  private:
    // What an item's text is made from, to tell whether it changed.
    struct Seen {
        uint32_t id = 0, parent = 0;
        ItemType type = ItemType::Object;
        bool locked = false;
        double x = 0, y = 0;
        std::string name;
    };

    void readItems(const Scene &scene);

    bool everRead_ = false;
    uint64_t changes_ = 0; // the session's change count at the last read
    std::vector<Seen> seen_;
    std::vector<std::string> itemTexts_;
    std::vector<size_t> changedItems_;
    uint64_t itemsGeneration_ = 0, namesGeneration_ = 0;
    std::unordered_set<std::string> names_;
    std::string pickers_;
    std::string selection_, instances_, editorItems_;
    std::string panel_; // the panel object without its closing brace, or "null"
};

} // namespace emu
