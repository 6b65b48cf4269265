// Creation and release of the picker records.
#include "model/picker.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int32_t kTabListCapacity = 10;
constexpr int32_t kTabListGrowth = 5;
constexpr int32_t kItemListCapacity = 50;
constexpr int32_t kItemListGrowth = 10;
} // namespace

Tab *newTab() {
    auto *tab = static_cast<Tab *>(std::calloc(1, sizeof(Tab)));
    if (tab == nullptr) return nullptr;
    std::snprintf(tab->name, sizeof tab->name, "%s", kDefaultTabName);
    tab->width = 400;
    tab->height = 400;
    tab->marginTop = 8;
    tab->left = 8;
    tab->normalColor[0] = 255;
    tab->normalColor[1] = 255;
    tab->normalColor[2] = 255;
    tab->selectColor[0] = 0;
    tab->selectColor[1] = 255;
    tab->selectColor[2] = 0;
    tab->buttonWidth = 14;
    tab->buttonHeight = 14;
    tab->buttonText = 0;
    tab->fitTextSize = 0;
    tab->items = newSlotListOf<TabItem>(kItemListCapacity, kItemListGrowth);
    if (tab->items == nullptr) {
        std::free(tab);
        return nullptr;
    }
    return tab;
}

void freeTab(Tab *tab) {
    if (tab == nullptr) return;
    for (TabItem *item : payloads(tab->items)) std::free(item);
    freeSlotList(tab->items);
    std::free(tab);
}

Character *newCharacter() {
    auto *character = static_cast<Character *>(std::calloc(1, sizeof(Character)));
    if (character == nullptr) return nullptr;
    std::snprintf(character->name, sizeof character->name, "%s", kDefaultCharacterName);
    character->tabs = newSlotListOf<Tab>(kTabListCapacity, kTabListGrowth);
    Tab *tab = character->tabs != nullptr ? newTab() : nullptr;
    if (tab == nullptr) {
        freeSlotList(character->tabs);
        std::free(character);
        return nullptr;
    }
    append(character->tabs, tab);
    character->currentTab = 0;
    character->currentItem = -1;
    return character;
}

void clearTabs(Character *character) {
    if (character == nullptr) return;
    for (Tab *tab : payloads(character->tabs)) freeTab(tab);
    clear(character->tabs);
}

void freeCharacter(Character *character) {
    if (character == nullptr) return;
    clearTabs(character);
    freeSlotList(character->tabs);
    std::free(character->usedIds);
    std::free(character);
}
