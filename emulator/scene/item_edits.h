// Items added, renamed, reparented and deleted as Layout does it, in the
// scene's items and in the lines of its file. A deletion renumbers the items
// after the deleted ones by Layout's scheme (objects by their place among
// objects, bones by their object and their place in it, lights, cameras),
// rewrites the item references the emulator knows, and answers the complete
// list of changed IDs for the instances. Each edit is either done in full or
// refused with a reason, changing nothing.
//
// The file's layout must be in step with the session (syncSceneLayout) before
// an edit, so that its lines and `scene.items` describe the same items; a
// scene that was never read has no lines and only its items change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace emu {

// An item's ID before and after an edit; `to` 0: the item is gone.
struct IdChange {
    uint32_t from = 0;
    uint32_t to = 0;
};

// Where an ID that an edit would change is held where the emulator cannot
// rewrite it: in another plug-in's block, or in a line that names an object
// by its index.
struct ForeignReference {
    std::string holder; // "ProxyPick", or the line's keyword
    size_t segment = 0; // where the line starts in the file layout
    size_t offset = 0;
    std::string line; // the line, without its ending
    uint32_t id = 0;  // the ID it holds
};

// A null object appended after the last object (and its bones), so that no
// existing ID changes; `parent` 0: none. `added` is its ID.
bool addNullObject(Scene &scene, const std::string &name, uint32_t parent, uint32_t &added, std::string &error);
// IDs stay. An object loaded from a file is named after the file and cannot
// be renamed.
bool renameItem(Scene &scene, uint32_t id, const std::string &name, std::string &error);
// `parent` 0: none. A bone's parent is its own object or a bone of it.
bool parentItem(Scene &scene, uint32_t id, uint32_t parent, std::string &error);
// Deletes the items and the bones of deleted objects. Children of a deleted
// item lose their parent. `changes` lists every ID that changed, the deleted
// ones with `to` 0, in scene order. Refused (with `refusal` set when that is
// why) when a changed ID is held in a place the emulator cannot rewrite.
bool deleteItems(Scene &scene, const std::vector<uint32_t> &ids, std::vector<IdChange> &changes,
                 ForeignReference &refusal, std::string &error);

// Layout's ID for the item at a place: type digit, then the index (a bone:
// its number in its object, then the object's index).
uint32_t layoutItemId(ItemType type, uint32_t index, uint32_t objectIndex = 0);

// A name an item can carry through a save and a load: 1 to 259 bytes, no
// control characters, no blanks at either end.
bool validItemName(const std::string &name, std::string &error);

} // namespace emu
