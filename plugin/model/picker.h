// The picker one master instance owns: a Character with its Tabs, each with
// its TabItems. Records are zero-filled at allocation, then given defaults;
// each has exactly one owner that frees it.
#pragma once

#include <cstdint>

#include "lwtypes.h"
#include "model/slot_list.h"

// Names are NUL-terminated 8-bit strings of at most 259 characters.
constexpr int kNameSize = 260;

struct TabItem {
    LWItemID id;
    int32_t x; // computed by the button layout; not stored in the scene
    int32_t y;
    int32_t width;
};

struct Tab {
    char name[kNameSize];
    int32_t width;
    int32_t height;
    int32_t marginTop;
    int32_t left;
    int32_t normalColor[3];
    int32_t selectColor[3];
    int32_t buttonWidth;
    int32_t buttonHeight;
    int32_t buttonText;
    int32_t fitTextSize;
    SlotListOf<TabItem> *items;
};

struct Character {
    char name[kNameSize];
    SlotListOf<Tab> *tabs;
    int32_t currentTab; // editor state, not stored
    int32_t currentItem;
    LWItemID *usedIds; // the last answer of usedItemIds (model/item_ids.h); owned
};

constexpr char kDefaultCharacterName[] = "New_Character";
constexpr char kDefaultTabName[] = "New_Tab";

// Null when memory runs out; nothing half-built is left behind.
Tab *newTab();
void freeTab(Tab *tab);
Character *newCharacter();
void clearTabs(Character *character);
void freeCharacter(Character *character);
