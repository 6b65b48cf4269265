// The picker's block tree: savePicker/loadPicker through the emulator's load
// and save states of both scene forms, the tolerance of loading, and the
// ident lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/picker.h"
#include "model/scene_blocks.h"
#include "scene/binary_blocks.h"
#include "scene/text_blocks.h"

namespace {

enum class Form { Text, Binary };

// The state comes from the emulator's writer for the given form, and finish has to run before out
// is read. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
// A null result from savePicker means success, and the const_cast is needed because it takes a
// non-const Character.
std::string save(const Character *character, Form form) {
    std::string out;
    if (form == Form::Text) {
        emu::TextBlockWriter writer(out, "\n");
        EXPECT_EQ(savePicker(const_cast<Character *>(character), writer.state()), nullptr);
        writer.finish();
    } else {
        emu::BinaryBlockWriter writer(out);
        EXPECT_EQ(savePicker(const_cast<Character *>(character), writer.state()), nullptr);
        writer.finish();
    }
    return out;
}

// Feeds the parser line by line without the newlines, numbered from 1 for the failure message. A
// last line that lacks a newline is taken up to the end of the text, and an empty text gives no
// lines. Depth 0 at the end means that every opened block was closed.
emu::TextBlocks parseText(std::string_view text) {
    emu::TextBlockParser parser(text);
    std::string reason;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        EXPECT_TRUE(parser.addLine(text.substr(start, end - start), ++number, reason)) << number << ": " << reason;
        start = end + 1;
    }
    EXPECT_EQ(parser.depth(), 0);
    return parser.take();
}

// `ioMode` may be overridden: the module must not look at it.
void load(Character *character, const std::string &data, Form form, int ioMode = -1) {
    if (form == Form::Text) {
        emu::TextBlocks blocks = parseText(data);
        emu::TextBlockReader reader(blocks);
        // A copy, so that ioMode can be replaced without touching the reader's own state; the
        // default of -1 keeps the reader's value. blocks and reader stay in scope until loadPicker
        // returns, as the copied state may still refer to them.
        LWLoadState state = *reader.state();
        if (ioMode >= 0) state.ioMode = ioMode;
        EXPECT_EQ(loadPicker(character, &state), nullptr);
    } else {
        size_t offset = 0;
        std::string reason;
        // ASSERT works here because load returns nothing. Malformed data ends the function before
        // a reader is built on it.
        ASSERT_TRUE(emu::checkBinaryBlocks(data, offset, reason)) << offset << ": " << reason;
        emu::BinaryBlockReader reader(data);
        LWLoadState state = *reader.state();
        if (ioMode >= 0) state.ioMode = ioMode;
        EXPECT_EQ(loadPicker(character, &state), nullptr);
    }
}

// Frees its Character at the end of the scope, also when an ASSERT leaves the test early. It must
// not be copied, or both owners would free the same Character. A new Character already holds one
// tab, New_Tab, so a test that wants only its own tabs calls clearTabs first.
struct CharacterOwner {
    Character *character = newCharacter();
    ~CharacterOwner() { freeCharacter(character); }
    Tab *tab(int position) { return payloadAt(character->tabs, position); }
    int tabCount() const { return character->tabs->count; }
};

// The list holds the same pointer that is returned, so the caller can go on changing the tab's
// settings after it was added. A name too long for the buffer is cut.
Tab *addTab(Character *character, const char *name) {
    Tab *tab = newTab();
    std::snprintf(tab->name, sizeof tab->name, "%s", name);
    append(character->tabs, tab);
    return tab;
}

// calloc leaves the remaining fields 0. x is given 7 so that the round trip can tell the
// difference: a loaded item has 0 there.
void addItem(Tab *tab, uintptr_t id) {
    auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
    item->id = reinterpret_cast<LWItemID>(id);
    item->x = 7; // computed fields are not stored
    append(tab->items, item);
}

// The ids come in list order and with repeats, so comparing the result also checks order and
// duplicates.
std::vector<uintptr_t> itemIds(const Tab *tab) {
    std::vector<uintptr_t> ids;
    for (const TabItem *item : payloads(tab->items)) ids.push_back(reinterpret_cast<uintptr_t>(item->id));
    return ids;
}

// The settings of a tab fresh from newTab. A sub-block missing from the stored data leaves its
// setting at the value here.
void expectDefaultSettings(const Tab *tab) {
    EXPECT_STREQ(tab->name, "New_Tab");
    EXPECT_EQ(tab->width, 400);
    EXPECT_EQ(tab->height, 400);
    EXPECT_EQ(tab->marginTop, 8);
    EXPECT_EQ(tab->left, 8);
    EXPECT_EQ(std::vector<int>(tab->normalColor, tab->normalColor + 3), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(std::vector<int>(tab->selectColor, tab->selectColor + 3), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(tab->buttonWidth, 14);
    EXPECT_EQ(tab->buttonHeight, 14);
    EXPECT_EQ(tab->buttonText, 0);
    EXPECT_EQ(tab->fitTextSize, 0);
    EXPECT_EQ(tab->items->count, 0);
}

struct SceneBlocksRoundTrip : ::testing::TestWithParam<Form> {};

// The receiving Character has a New_Tab and an editor position of its own before the load. Its
// tabs are replaced by the stored ones, while currentTab and currentItem are not part of the data
// and keep their 2 and 4.
TEST_P(SceneBlocksRoundTrip, KeepsTabsSettingsAndItemsInOrder) {
    CharacterOwner saved;
    clearTabs(saved.character);
    std::snprintf(saved.character->name, kNameSize, "%s", "Hero");
    Tab *body = addTab(saved.character, "Body");
    body->width = 1024;
    body->height = 100;
    body->marginTop = 0;
    body->left = 33;
    body->normalColor[0] = 1, body->normalColor[1] = 2, body->normalColor[2] = 3;
    body->selectColor[0] = 250, body->selectColor[1] = 251, body->selectColor[2] = 252;
    body->buttonWidth = 2;
    body->buttonHeight = 90;
    body->buttonText = 2; // stored as a full integer
    body->fitTextSize = 1;
    addItem(body, 0x10000003);
    addItem(body, 0x40010002);
    addItem(body, 0x10000001);
    addItem(body, static_cast<uintptr_t>(0xABCD000010000002ull)); // high bits are not stored
    addItem(body, 0x10000003);                                    // the same item twice
    addTab(saved.character, "Empty");
    Tab *face = addTab(saved.character, "Face");
    face->buttonHeight = -5; // the model does not check ranges
    // The highest 32-bit id. It has to come back zero-extended: read as a signed integer and
    // widened, it would become a pointer with all its high bits set on a 64-bit platform.
    addItem(face, 0xFFFFFFFF);

    CharacterOwner loaded;
    loaded.character->currentTab = 2;
    loaded.character->currentItem = 4;
    load(loaded.character, save(saved.character, GetParam()), GetParam());

    EXPECT_STREQ(loaded.character->name, "Hero");
    EXPECT_EQ(loaded.character->currentTab, 2); // editor state is left alone
    EXPECT_EQ(loaded.character->currentItem, 4);
    // Has to be ASSERT, because tabs 0, 1 and 2 are read next.
    ASSERT_EQ(loaded.tabCount(), 3); // the initial New_Tab is gone
    const Tab *tab = loaded.tab(0);
    EXPECT_STREQ(tab->name, "Body");
    EXPECT_EQ(tab->width, 1024);
    EXPECT_EQ(tab->height, 100);
    EXPECT_EQ(tab->marginTop, 0);
    EXPECT_EQ(tab->left, 33);
    EXPECT_EQ(std::vector<int>(tab->normalColor, tab->normalColor + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(tab->selectColor, tab->selectColor + 3), (std::vector<int>{250, 251, 252}));
    EXPECT_EQ(tab->buttonWidth, 2);
    EXPECT_EQ(tab->buttonHeight, 90);
    EXPECT_EQ(tab->buttonText, 2);
    EXPECT_EQ(tab->fitTextSize, 1);
    EXPECT_EQ(itemIds(tab), (std::vector<uintptr_t>{0x10000003, 0x40010002, 0x10000001, 0x10000002, 0x10000003}));
    for (const TabItem *item : payloads(tab->items)) EXPECT_EQ(item->x, 0);
    EXPECT_STREQ(loaded.tab(1)->name, "Empty");
    EXPECT_EQ(loaded.tab(1)->items->count, 0);
    EXPECT_STREQ(loaded.tab(2)->name, "Face");
    EXPECT_EQ(loaded.tab(2)->buttonHeight, -5);
    EXPECT_EQ(itemIds(loaded.tab(2)), (std::vector<uintptr_t>{0xFFFFFFFF}));
}

// With no tabs the output is the name block alone. Loading it also removes the New_Tab that the
// receiving Character began with, although the data mentions no tab.
TEST_P(SceneBlocksRoundTrip, CharacterWithoutTabsIsItsNameAlone) {
    CharacterOwner saved;
    clearTabs(saved.character);
    std::snprintf(saved.character->name, kNameSize, "%s", "Solo");
    std::string data = save(saved.character, GetParam());
    if (GetParam() == Form::Text) {
        EXPECT_EQ(data, "{ name \"Solo\" }\n");
    } else {
        // The length of 14 is given because the literal holds zero bytes. Built from the pointer
        // alone, the string would end at the first of them, after five bytes.
        std::string expected("CNAM\1\0\0\0\5Solo\0", 14);
        EXPECT_EQ(data, expected);
    }
    CharacterOwner loaded;
    load(loaded.character, data, GetParam());
    EXPECT_STREQ(loaded.character->name, "Solo");
    EXPECT_EQ(loaded.tabCount(), 0);
}

// The loader is given the other form's mode, LWIO_BINARY with text blocks and LWIO_ASCII with
// binary ones, and still has to bring back the tab and its item.
TEST_P(SceneBlocksRoundTrip, IoModeIsNotConsulted) {
    CharacterOwner saved;
    addItem(saved.tab(0), 0x10000009);
    std::string data = save(saved.character, GetParam());
    CharacterOwner loaded;
    load(loaded.character, data, GetParam(), GetParam() == Form::Text ? LWIO_BINARY : LWIO_ASCII);
    ASSERT_EQ(loaded.tabCount(), 1);
    EXPECT_EQ(itemIds(loaded.tab(0)), (std::vector<uintptr_t>{0x10000009}));
}

// Runs each TEST_P above once per form. The lambda supplies the suffix of the test name, so a
// failure shows Text or Binary instead of an index.
INSTANTIATE_TEST_SUITE_P(BothForms, SceneBlocksRoundTrip, ::testing::Values(Form::Text, Form::Binary),
                         [](const auto &info) { return info.param == Form::Text ? "Text" : "Binary"; });

// Pins the exact text, including the indent of two spaces per level. Settings are written even
// when they have their default, and Second gets an itemid block although it has no items.
// 268435457 is 0x10000001 in decimal.
TEST(SceneBlocks, WritesBlocksInTableOrderWithLeavesOnOneLine) {
    CharacterOwner saved;
    addItem(saved.tab(0), 0x10000001);
    addTab(saved.character, "Second");
    EXPECT_EQ(save(saved.character, Form::Text), "{ name \"New_Character\" }\n"
                                                 "{ tab\n"
                                                 "  { name \"New_Tab\" }\n"
                                                 "  { w 400 }\n"
                                                 "  { h 400 }\n"
                                                 "  { top 8 }\n"
                                                 "  { left 8 }\n"
                                                 "  { ncol 255 255 255 }\n"
                                                 "  { scol 0 255 0 }\n"
                                                 "  { butw 14 }\n"
                                                 "  { buth 14 }\n"
                                                 "  { butname 0 }\n"
                                                 "  { butfit 0 }\n"
                                                 "  { itemid\n"
                                                 "    { id 268435457 }\n"
                                                 "  }\n"
                                                 "}\n"
                                                 "{ tab\n"
                                                 "  { name \"Second\" }\n"
                                                 "  { w 400 }\n"
                                                 "  { h 400 }\n"
                                                 "  { top 8 }\n"
                                                 "  { left 8 }\n"
                                                 "  { ncol 255 255 255 }\n"
                                                 "  { scol 0 255 0 }\n"
                                                 "  { butw 14 }\n"
                                                 "  { buth 14 }\n"
                                                 "  { butname 0 }\n"
                                                 "  { butfit 0 }\n"
                                                 "  { itemid\n"
                                                 "  }\n"
                                                 "}\n");
}

// Stored data that the writer would never produce, loaded into an instance
// named "Kept" that holds one tab beforehand.
struct ToleranceCase {
    const char *what;
    const char *text;
    const char *name;              // the Character's name afterwards
    std::vector<std::string> tabs; // tab names afterwards
};

// Loading drops the tabs already there but keeps the name until a name block with a string
// replaces it, so no blocks at all leave Kept without tabs. A name applies only to the block it is
// directly in: X, Y and no go with their unknown parents. In the last case the first value is 5
// where a string is expected, and the name stays.
TEST(SceneBlocks, LoadingToleratesMissingRepeatedReorderedAndUnknownBlocks) {
    const ToleranceCase cases[] = {
        {"no blocks at all", "", "Kept", {}},
        {"a tab without sub-blocks", "{ tab\n}\n", "Kept", {"New_Tab"}},
        {"a later name overwrites", "{ name \"One\" }\n{ name \"Two\" }\n", "Two", {}},
        {"every tab block adds a Tab",
         "{ tab { name \"A\" } }\n{ tab { name \"B\" } { name \"C\" } }\n",
         "Kept",
         {"A", "C"}},
        {"unknown blocks are skipped with their sub-blocks",
         "{ other { name \"X\" } { tab { name \"Y\" } } }\n{ tab { zz 1 { name \"no\" } } { name \"T\" } }\n",
         "Kept",
         {"T"}},
        {"values outside blocks are skipped", "7 \"x\"\n{ name 5 \"N\" }\n", "Kept", {}},
    };
    for (const ToleranceCase &c : cases) {
        SCOPED_TRACE(c.what);
        CharacterOwner loaded;
        std::snprintf(loaded.character->name, kNameSize, "%s", "Kept");
        load(loaded.character, c.text, Form::Text);
        EXPECT_STREQ(loaded.character->name, c.name);
        std::vector<std::string> names;
        for (const Tab *tab : payloads(loaded.character->tabs)) names.emplace_back(tab->name);
        EXPECT_EQ(names, c.tabs);
    }
}

TEST(SceneBlocks, TabWithoutSubBlocksHasEveryDefault) {
    CharacterOwner loaded;
    load(loaded.character, "{ tab\n}\n", Form::Text);
    ASSERT_EQ(loaded.tabCount(), 1);
    expectDefaultSettings(loaded.tab(0));
}

// The order of sub-blocks does not matter, and a second itemid block adds to the first: 5 and 6,
// then 4294967295, which is 0xFFFFFFFF and too large for a signed 32-bit integer. h takes its
// first value and ignores the rest; buth finds a string instead of a number and keeps 14.
TEST(SceneBlocks, TabBlocksInAnotherOrderTwoItemBlocksAndShortValues) {
    CharacterOwner loaded;
    load(loaded.character,
         "{ tab\n"
         "  { itemid { id 5 } { other 9 } { id 6 } }\n"
         "  { butfit 1 }\n"
         "  { ncol 1 2 }\n"
         "  { scol }\n"
         "  { w 500 }\n"
         "  { name \"Reordered\" }\n"
         "  { itemid { id 4294967295 } }\n"
         "  { h -3 \"extra\" 4 }\n"
         "  { buth \"not a number\" }\n"
         "}\n",
         Form::Text);
    ASSERT_EQ(loaded.tabCount(), 1);
    const Tab *tab = loaded.tab(0);
    EXPECT_STREQ(tab->name, "Reordered");
    EXPECT_EQ(tab->width, 500);
    EXPECT_EQ(tab->height, -3);
    EXPECT_EQ(tab->fitTextSize, 1);
    EXPECT_EQ(tab->buttonHeight, 14);
    // Fewer values than asked for leave the rest as they were.
    EXPECT_EQ(std::vector<int>(tab->normalColor, tab->normalColor + 3), (std::vector<int>{1, 2, 255}));
    EXPECT_EQ(std::vector<int>(tab->selectColor, tab->selectColor + 3), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(itemIds(tab), (std::vector<uintptr_t>{5, 6, 0xFFFFFFFF}));
}

// The last byte of a name buffer is kept for the terminator, so at most kNameSize - 1 of the 400
// characters are left, for the Character and the Tab alike.
TEST(SceneBlocks, LongNamesAreCutToTheBuffer) {
    std::string longName(400, 'n');
    CharacterOwner loaded;
    load(loaded.character, "{ name \"" + longName + "\" }\n{ tab { name \"" + longName + "\" } }\n", Form::Text);
    EXPECT_EQ(std::string(loaded.character->name), longName.substr(0, kNameSize - 1));
    ASSERT_EQ(loaded.tabCount(), 1);
    EXPECT_EQ(std::string(loaded.tab(0)->name), longName.substr(0, kNameSize - 1));
}

// Loading appends a tab's items in one pass; the list must be the one that
// single appends give: the same slots in use, links, head and capacity.
TEST(SceneBlocks, ItemsAppendedInOnePassFillTheSlotsAsSingleAppendsWould) {
    // Builds two lists with the same history, then fills one by append and the other by appendAll.
    // The sizes include an empty list and an empty batch.
    for (int32_t existing : {0, 3, 50}) {
        for (int32_t added : {0, 1, 7, 48, 61, 200}) {
            SCOPED_TRACE(std::to_string(existing) + " + " + std::to_string(added));
            SlotList *single = newSlotList(50, 10);
            SlotList *batch = newSlotList(50, 10);
            for (SlotList *list : {single, batch}) {
                // Old payloads start at 1000 and the new ones run from 1 to 200 at most, so an
                // item in the wrong slot shows.
                for (int32_t i = 0; i < existing; ++i) append(list, 1000 + static_cast<uintptr_t>(i));
                // Skipped for the empty list, which has nothing at position 1. The others go on
                // with 2 and 49 items, and both ways of appending have to deal with the same hole.
                if (existing > 2) removeAt(list, 1); // a free slot in the middle
            }
            std::vector<uintptr_t> payloads;
            for (int32_t i = 0; i < added; ++i) payloads.push_back(static_cast<uintptr_t>(i + 1));
            // The count before the appends is also the position of the first new item. appendAll
            // has to return it even for a batch of none, where payloads.data() may be null.
            int32_t firstSingle = single->count;
            for (uintptr_t payload : payloads) append(single, payload);
            EXPECT_EQ(appendAll(batch, payloads.data(), added), firstSingle);
            // Has to hold before the loop below, which indexes both slot arrays up to single's
            // capacity.
            ASSERT_EQ(batch->capacity, single->capacity);
            EXPECT_EQ(batch->count, single->count);
            if (single->count > 0) {
                EXPECT_EQ(batch->head, single->head);
            }
            for (int32_t i = 0; i < single->capacity; ++i) {
                EXPECT_EQ(batch->slots[i].inUse, single->slots[i].inUse) << i;
                // Of a free slot only inUse is compared; payload and links may differ there.
                if (single->slots[i].inUse == 0) continue;
                EXPECT_EQ(batch->slots[i].payload, single->slots[i].payload) << i;
                EXPECT_EQ(batch->slots[i].prev, single->slots[i].prev) << i;
                EXPECT_EQ(batch->slots[i].next, single->slots[i].next) << i;
            }
            freeSlotList(single);
            freeSlotList(batch);
        }
    }
}

TEST(SceneBlocks, IdentListsFollowTheTableAndEndWithZero) {
    // Walks to the entry with id 0, whose token has to be null. An id packs four characters with
    // the first in the highest byte, so the shifts by 24, 16, 8 and 0 give them in reading order:
    // 0x43, 0x4E, 0x41, 0x4D is CNAM.
    auto listed = [](const LWBlockIdent *list) {
        std::vector<std::string> entries;
        for (; list->id != 0; ++list) {
            char id[5] = {static_cast<char>(list->id >> 24), static_cast<char>(list->id >> 16),
                          static_cast<char>(list->id >> 8), static_cast<char>(list->id), 0};
            entries.push_back(std::string(id) + " " + list->token);
        }
        EXPECT_EQ(list->token, nullptr);
        return entries;
    };
    EXPECT_EQ(kCharacterBlocks[0].id, 0x434E414Du);
    EXPECT_EQ(listed(kCharacterBlocks), (std::vector<std::string>{"CNAM name", "TBLK tab"}));
    // The same order as the sub-blocks in the exact text expected above, so moving an entry in
    // this table also changes what is written.
    EXPECT_EQ(listed(kTabBlocks), (std::vector<std::string>{"TNAM name", "TBSW w", "TBSH h", "TTOP top", "TLFT left",
                                                            "TNCL ncol", "TSCL scol", "TBTW butw", "TBTH buth",
                                                            "TBNM butname", "TBFT butfit", "BBLK itemid"}));
    EXPECT_EQ(listed(kItemBlocks), (std::vector<std::string>{"BITM id"}));
}

} // namespace
