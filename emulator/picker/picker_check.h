// The broken references of a picker, found against its scene: items of a
// tab whose ID is no longer in the scene (missing), items listed twice in
// one tab (duplicate), items whose name other scene items share so that
// `selectByName` cannot tell them apart (ambiguous), items whose name holds
// a control byte XML cannot hold (unwritable: the export leaves it out, so
// the button names another item or none), and buttons that overlap in the
// exported layout. Given an earlier export of the same
// picker, also what its buttons selected then and select no longer (drift),
// and the tabs and buttons gone or added since.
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

struct MissingItem {
    uint32_t id = 0;
    std::string exportedAs; // its button's name in the earlier export; empty when unknown
};

struct AmbiguousItem {
    uint32_t id = 0;
    std::string name;
    int sharedBy = 0; // scene items of that name, this one included
};

// Buttons joined by overlaps (each overlapping the next, positive area of
// [x, x + w) × [y, y + h)) make one finding, however many there are, so a
// stack of buttons on one place is reported once. Items missing from the
// scene are left out: the export places them anywhere.
struct ButtonOverlap {
    int x = 0, y = 0;               // the top left of the box the buttons cover together
    int64_t w = 0, h = 0;           // the box's size
    bool onePlace = true;           // every button at the same x and y
    std::vector<CheckedItem> items; // distinct items, in tab order
};

// A button of one tab, numbered from 1 in tab order, and the name its
// `selectByName` names.
struct NamedButton {
    size_t button = 0;
    std::string name;
};

struct ButtonDrift {
    size_t button = 0;
    std::string was; // in the earlier export
    std::string now;
};

struct TabCheck {
    std::string name;
    size_t items = 0;
    std::vector<MissingItem> missing;   // in tab order, each once
    std::vector<CheckedItem> duplicate; // in tab order, each once
    std::vector<AmbiguousItem> ambiguous;
    std::vector<CheckedItem> unwritable; // in tab order, each once
    std::vector<ButtonOverlap> overlaps;

    // Against an earlier export, whose tab of the same name is matched to
    // this one; a tab without one is new and its buttons are not compared.
    bool newTab = false;
    std::vector<ButtonDrift> drift; // buttons whose item is there but named otherwise
    std::vector<NamedButton> gone;  // buttons of the earlier export beyond this tab's
    std::vector<NamedButton> added; // buttons beyond the earlier export's
};

struct PickerCheck {
    std::string character;
    std::vector<TabCheck> tabs;
    bool compared = false;             // checked against an earlier export
    std::vector<std::string> goneTabs; // tabs of the earlier export matched by none of ours

    // Missing, ambiguous and unwritable items and drift break the picker;
    // duplicates, overlaps and what is gone or added are warnings.
    size_t errors() const;
    size_t warnings() const;
};

// Item lookups by ID and by name for one scene, built once so that a check
// stays linear in the items.
class SceneNames {
  public:
    explicit SceneNames(const Scene &scene);
    const Item *find(uint32_t id) const { return scene_.find(id); } // the first item of that ID
    int count(const std::string &name) const;

  private:
    const Scene &scene_;
    // Built at the first count: a check that asks no name of it costs nothing.
    mutable std::unordered_map<std::string_view, int> byName_;
    mutable bool named_ = false;
};

// `exported`, the file the export writes for this picker now, gives the
// button places and names; without it (or when its tabs do not match) no
// overlaps are looked for and nothing is compared. `earlier`, an export of
// the same picker made before, is compared with it: tabs by name (each
// with the first unmatched tab of that name), buttons by their place in the
// tab.
// True when `name` holds a byte XML cannot hold even as a character
// reference: one below 0x20 other than tab, LF and CR.
bool holdsControlByte(std::string_view name);

PickerCheck checkPicker(const SceneNames &scene, const StoredPicker &stored, const PickerFile *exported,
                        const PickerFile *earlier = nullptr);

// What an export warns of: per tab, the items no longer in the scene and
// those whose names hold a byte XML cannot hold. Each ID once a tab, in
// the tab's order; nothing else is filled in.
PickerCheck exportWarnings(const Scene &scene, const StoredPicker &stored);

} // namespace emu
