// Defaults and ownership of Character, Tab and TabItem.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "model/picker.h"

namespace {

// A fatal check here leaves only this helper, not the calling test. The two null checks are fatal
// because the lines after them read through the pointer.
void expectDefaultTab(const Tab *tab) {
    ASSERT_NE(tab, nullptr);
    EXPECT_STREQ(tab->name, "New_Tab");
    EXPECT_EQ(tab->width, 400);
    EXPECT_EQ(tab->height, 400);
    EXPECT_EQ(tab->marginTop, 8);
    EXPECT_EQ(tab->left, 8);
    EXPECT_EQ(tab->normalColor[0], 255);
    EXPECT_EQ(tab->normalColor[1], 255);
    EXPECT_EQ(tab->normalColor[2], 255);
    EXPECT_EQ(tab->selectColor[0], 0);
    EXPECT_EQ(tab->selectColor[1], 255);
    EXPECT_EQ(tab->selectColor[2], 0);
    EXPECT_EQ(tab->buttonWidth, 14);
    EXPECT_EQ(tab->buttonHeight, 14);
    EXPECT_EQ(tab->buttonText, 0);
    EXPECT_EQ(tab->fitTextSize, 0);
    ASSERT_NE(tab->items, nullptr);
    EXPECT_EQ(tab->items->count, 0);
    EXPECT_EQ(tab->items->capacity, 50);
    EXPECT_EQ(tab->items->growth, 10);
}

TEST(PickerRecords, NewCharacterHasOneDefaultTab) {
    Character *character = newCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->name, "New_Character");
    EXPECT_EQ(character->currentTab, 0);
    // The new tab has no rows, so the current item is -1, an index no row can have, while current
    // tab 0 is the one default tab.
    EXPECT_EQ(character->currentItem, -1);
    ASSERT_EQ(character->tabs->count, 1);
    EXPECT_EQ(character->tabs->capacity, 10);
    EXPECT_EQ(character->tabs->growth, 5);
    expectDefaultTab(payloadAt(character->tabs, 0));
    freeCharacter(character);
}

TEST(PickerRecords, ClearTabsFreesTabsAndKeepsTheRest) {
    Character *character = newCharacter();
    // With the default tab this makes 13 tabs of which 12 hold three items each, enough to outgrow
    // the initial capacity of 10.
    for (int i = 0; i < 12; ++i) {
        Tab *tab = newTab();
        for (int j = 0; j < 3; ++j) {
            // Zeroed memory gives an item with a null ID. Once appended it belongs to the tab's
            // list, and the test never frees it itself.
            auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
            append(tab->items, item);
        }
        append(character->tabs, tab);
    }
    std::strcpy(character->name, "Hero");
    character->currentTab = 4;
    character->currentItem = 2;
    clearTabs(character);
    EXPECT_EQ(character->tabs->count, 0);
    // The 11th tab raised the capacity from 10 by the growth of 5 to 15, which holds all 13.
    // Clearing empties the list but keeps that room.
    EXPECT_EQ(character->tabs->capacity, 15);
    EXPECT_STREQ(character->name, "Hero");
    // The current tab stays 4 with no tabs left, so a caller must not use it as an index until
    // tabs are added or it is set anew.
    EXPECT_EQ(character->currentTab, 4);
    EXPECT_EQ(character->currentItem, 2);
    // Leaks of the freed tabs and items would fail this test under LeakSanitizer.
    freeCharacter(character);
}

} // namespace
