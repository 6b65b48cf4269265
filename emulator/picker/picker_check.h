// The broken references of a picker, found against its scene: items of a
// tab whose ID is no longer in the scene (missing), items listed twice in
// one tab (duplicate), items whose name other scene items share so that
// `selectByName` cannot tell them apart (ambiguous), and buttons that lie
// exactly on one another (same x and y) in the exported layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "picker/picker_file.h"
#include "picker/stored_picker.h"
#include "scene/scene.h"

namespace emu {

struct CheckedItem {
    uint32_t id = 0;
    std::string name;
};

struct AmbiguousItem {
    uint32_t id = 0;
    std::string name;
    int sharedBy = 0; // scene items of that name, this one included
};

// Items missing from the scene are left out: the export places them
// anywhere.
struct ButtonOverlap {
    int x = 0, y = 0;
    std::vector<CheckedItem> items; // distinct items, in tab order
};

struct TabCheck {
    std::string name;
    size_t items = 0;
    std::vector<uint32_t> missing;      // in tab order, each once
    std::vector<CheckedItem> duplicate; // in tab order, each once
    std::vector<AmbiguousItem> ambiguous;
    std::vector<ButtonOverlap> overlaps;
};

struct PickerCheck {
    std::string character;
    std::vector<TabCheck> tabs;

    // Missing and ambiguous items break the picker; duplicates and overlaps
    // are warnings.
    size_t errors() const;
    size_t warnings() const;
};

// Item lookups by ID and by name for one scene, built once so that a check
// stays linear in the items.
class SceneNames {
  public:
    explicit SceneNames(const Scene &scene);
    const Item *find(uint32_t id) const;
    int count(const std::string &name) const;

  private:
    std::unordered_map<uint32_t, const Item *> byId_; // the first item of each ID
    std::unordered_map<std::string_view, int> byName_;
};

// `exported`, the file the export writes for this picker now, gives the
// button places; without it (or when its tabs do not match) no overlaps are
// looked for.
PickerCheck checkPicker(const SceneNames &scene, const StoredPicker &stored, const PickerFile *exported);

} // namespace emu
