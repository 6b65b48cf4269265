// The item IDs a Character refers to, as the host asks for them, and the
// picker following the host's renumbering of items.
#pragma once

#include "lwtypes.h"
#include "model/picker.h"

// What changeItemIds did to a picker.
enum ItemIdChange {
    ITEM_IDS_UNCHANGED = 0,
    ITEM_IDS_RENUMBERED = 1, // rows stand for new IDs; none was removed
    ITEM_ROWS_REMOVED = 2    // rows of items that are gone were removed (others may be renumbered)
};

// Every tab's item IDs, each once in the order first seen (tabs in order,
// rows in order), ended by a null ID; rows holding a null ID are left out.
// The array is the Character's (`usedIds`), valid until the next call or
// freeCharacter. Null only when memory runs out.
const LWItemID *usedItemIds(Character *character);

// Maps every row's ID through `idList`: pairs (old ID, new ID) ended by a
// null old ID, a null new ID for an item that is gone. All pairs apply at
// once to the IDs as they were, so A->B with B->C moves A to B; where an old
// ID is listed twice the first pair counts; IDs not listed stay. The rows of
// items that are gone are removed from every tab and freed. A null list
// changes nothing.
ItemIdChange changeItemIds(Character *character, const LWItemID *idList);
