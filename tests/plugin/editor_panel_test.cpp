// The editor panel's life cycle, layout, binding and callbacks, with the
// module's functions called directly against the emulator's panel services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/editor_actions.h"
#include "editor/editor_panel.h"
#include "host/host_services.h"
#include "model/scene_blocks.h"
#include "picker_reload.h"
#include "scene/binary_blocks.h"
#include "servers/servers.h"
#include "session/session.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"

namespace {

// Drives the editor panel with emulated mouse, key and control events, then compares the bound
// Character's tabs, the shown values and the drawn pixels. SetUp activates the module, which fills
// in `funcs`, and makes two characters so that binding one can be told from binding the other. A
// test arranges tabs and items, calls open(), and reaches the panel through panel() and control(),
// which follow the pointer editorPanel() returns and so need an existing panel. The panel keeps a
// pointer to its character, which is why TearDown destroys it before freeing the characters.
struct EditorPanelTest : ::testing::Test {
    emu::Session session;
    Character *first = nullptr;
    Character *second = nullptr;
    LWInstanceFuncs funcs{}; // as the master handler's activation filled them in

    void SetUp() override {
        // The services are a global that outlives a test, while the session belongs to the
        // fixture; starting from an empty set keeps an earlier session's services out of this one.
        hostServices = HostServices{};
        LWMasterHandler master{&funcs, nullptr, 0, nullptr, nullptr};
        ASSERT_EQ(activateMaster(4, emu::globalFunc, &master, nullptr), AFUNC_OK);
        first = newCharacter();
        second = newCharacter();
        std::strcpy(first->name, "First");
        std::strcpy(second->name, "Second");
    }
    void TearDown() override {
        destroyEditorPanel();
        freeCharacter(first);
        freeCharacter(second);
        hostServices = HostServices{};
    }

    // A null result from openEditorPanel means success. The panel returned may still show another
    // character: opening while it is already open leaves the binding alone.
    EditorPanel *open(Character *character) {
        EXPECT_EQ(openEditorPanel(character), nullptr);
        return editorPanel();
    }
    emu::Panel &panel() { return *emu::panelFromID(editorPanel()->hostPanel); }
    emu::Control &control(int index) { return *emu::controlFromHandle(editorPanel()->controls[index]); }
    // The strcpy has no bound, so `name` must fit the 259 characters and terminator a tab name
    // holds.
    void addTab(Character *character, const char *name) {
        Tab *tab = newTab();
        std::strcpy(tab->name, name);
        append(character->tabs, tab);
    }
    // Ids run upwards from `firstId`: 0x10000000 with a count of 4 gives 0x10000000 to 0x10000003,
    // so row n holds firstId + n. calloc leaves the item's other fields zero.
    void addItems(Tab *tab, uintptr_t firstId, int count) {
        for (int i = 0; i < count; ++i) {
            auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
            item->id = reinterpret_cast<LWItemID>(firstId + static_cast<uintptr_t>(i));
            append(tab->items, item);
        }
    }
    // A press on row `row` of the item list (12 rows of 18 pixels under its
    // header at y 248), with Alt held when `alt`.
    void pressItemRow(int row, bool alt = false) {
        if (alt) emu::keyEvent(panel(), true, LWK_ALT);
        // The header takes one row's height, hence row + 1, and the 9 aims at the middle of the
        // row: row 0 is hit at 248 + 18 + 9 = 275, row 2 at 311.
        emu::mouseButton(panel(), true, 100, 248 + 18 * (row + 1) + 9);
        emu::mouseButton(panel(), false, 100, 248 + 18 * (row + 1) + 9);
        if (alt) emu::keyEvent(panel(), false, LWK_ALT);
    }
    // Loads `source` into `target` through the instance's load function, as a
    // scene load does.
    void loadInPlace(Character *target, Character *source) { loadThroughInstance(funcs, target, source); }
};

TEST_F(EditorPanelTest, OpensCentredWithEveryControlInItsPlace) {
    struct Place {
        const char *label;
        int x, y;
    };
    // Indexed by the CONTROL_ constants, so the rows must stay in the order of that enumeration.
    // Labels such as "Delete" and "Height" occur twice; the position tells them apart.
    const Place places[CONTROL_COUNT] = {
        {"Character Name", 120, 8},
        {"Add", 10, 40},
        {"Delete", 62, 40},
        {"Tab Name", 232, 62},
        {"Width", 232, 86},
        {"Height", 352, 86},
        {"Margin Top", 232, 110},
        {"Left", 352, 110},
        {"Button Width", 232, 134},
        {"Height", 352, 134},
        {"Normal Color", 232, 158},
        {"Select Color", 352, 158},
        {"Button Text", 232, 182},
        {"Fit Text Size", 352, 182},
        {"Add Select Item", 8, 224},
        {"Delete", 108, 224},
        {"Select All Null", 350, 224},
        {"Export", 177, 500},
    };
    EditorPanel *editor = open(first);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->isOpen, 1);
    EXPECT_EQ(editor->character, first);
    EXPECT_EQ(panel().title, "Tessarune 0.50");
    EXPECT_EQ(panel().framebuffer.width(), 454);
    EXPECT_EQ(panel().framebuffer.height(), 540);
    // On the 1920 by 1080 display this comes to x 733 and y 270.
    EXPECT_EQ(panel().state.x, (1920 - 454) / 2);
    EXPECT_EQ(panel().state.y, (1080 - 540) / 2);
    ASSERT_EQ(panel().state.controls.size(), static_cast<size_t>(CONTROL_COUNT));
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        EXPECT_EQ(control(i).label, places[i].label) << i;
        EXPECT_EQ(control(i).hotX(), places[i].x) << places[i].label;
        EXPECT_EQ(control(i).y, places[i].y) << places[i].label;
        // The controls share one callback and get the editor as their data, so onControlEvent can
        // find the panel without a global.
        EXPECT_EQ(control(i).userData, editor) << i;
        EXPECT_EQ(control(i).event, onControlEvent) << i;
    }
    EXPECT_EQ(emu::shownValue(control(CONTROL_CHARACTER_NAME)), "First");
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "New_Tab");
    // 400 and 14 are defaults of a new tab, reached here through the tab a new character starts
    // with.
    EXPECT_EQ(emu::shownValue(control(CONTROL_WIDTH)), "400");
    EXPECT_EQ(emu::shownValue(control(CONTROL_BUTTON_HEIGHT)), "14");
    EXPECT_EQ(editor->tabList.selection, -1); // nothing highlighted until a row is clicked
    EXPECT_EQ(editor->tabList.visibleRows, 7);
    EXPECT_EQ(editor->itemList.visibleRows, 12);
}

// Centring is not clamped to the screen edge: (400 - 454) / 2 is -27 and (500 - 540) / 2 is -20.
TEST_F(EditorPanelTest, SmallDisplayPutsThePanelAtNegativeCoordinates) {
    session.screen.setDisplaySize(400, 500);
    open(first);
    EXPECT_EQ(panel().state.x, -27);
    EXPECT_EQ(panel().state.y, -20);
}

TEST_F(EditorPanelTest, OptionsWhileOpenChangeNothingAndRebindAfterClose) {
    addTab(second, "B1");
    addTab(second, "B2");
    EditorPanel *editor = open(first);
    // With the tab it was created with, `second` has three tabs, so index 2 is valid. Its later
    // return to 0 therefore comes from binding and not from a range correction.
    second->currentTab = 2;
    second->currentItem = 4;
    EXPECT_EQ(open(second), editor);
    EXPECT_EQ(editor->character, first);
    EXPECT_EQ(second->currentTab, 2);

    // Closing keeps the EditorPanel object and clears isOpen; that flag decides whether the next
    // open binds a character or leaves things as they are.
    emu::closePanel(panel());
    EXPECT_EQ(editor->isOpen, 0);
    EXPECT_EQ(open(second), editor); // the same panel, re-bound
    EXPECT_EQ(editor->isOpen, 1);
    EXPECT_EQ(editor->character, second);
    EXPECT_EQ(second->currentTab, 0);
    EXPECT_EQ(second->currentItem, -1);
    EXPECT_EQ(emu::shownValue(control(CONTROL_CHARACTER_NAME)), "Second");
}

TEST_F(EditorPanelTest, DestroyingAnyInstanceDestroysThePanel) {
    open(first);
    // An instance the panel does not show. Destroying it still takes the panel down, while the
    // bound character keeps its name and its tab, so a later open can build a new panel for it.
    Character *other = static_cast<Character *>(createPicker(nullptr, nullptr, nullptr));
    destroyPicker(other);
    EXPECT_EQ(editorPanel(), nullptr);
    EXPECT_TRUE(session.screen.panels().empty());
    EXPECT_STREQ(first->name, "First");
    EXPECT_EQ(first->tabs->count, 1);
    EditorPanel *fresh = open(first);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->isOpen, 1);
}

TEST_F(EditorPanelTest, ModifierKeysFollowTheLow16BitsAndActivateClearsThem) {
    EditorPanel *editor = open(first);
    // The reference stays usable through the close and reopen below because both work on the same
    // panel object.
    ModifierKeys &live = editor->regionSet->live;
    // 0x50000 sets bits above the low 16, which the key handler has to mask off before comparing
    // with LWK_CTRL. The release of Alt further down carries such a bit too.
    emu::keyEvent(panel(), true, 0x50000u | LWK_CTRL);
    emu::keyEvent(panel(), true, LWK_ALT);
    emu::keyEvent(panel(), true, LWK_SHIFT);
    // An ordinary key must leave the three modifier flags as they are.
    emu::keyEvent(panel(), true, 'a');
    EXPECT_EQ(live.ctrl, 1);
    EXPECT_EQ(live.alt, 1);
    EXPECT_EQ(live.shift, 1);
    emu::keyEvent(panel(), false, 0x10000u | LWK_ALT);
    EXPECT_EQ(live.alt, 0);
    EXPECT_EQ(live.ctrl, 1);
    hostServices.panelFuncs->close(editor->hostPanel);
    // Alt was released above, so pressing it again gives the closed panel a set flag that a
    // wrongly applied clear would remove.
    emu::keyEvent(panel(), true, LWK_ALT);
    panel().state.callbacks.activate(editor->hostPanel, editor); // closed: keys stay
    EXPECT_EQ(live.alt, 1);
    open(first); // opening activates the panel, which clears the keys
    EXPECT_EQ(live.ctrl, 0);
    EXPECT_EQ(live.alt, 0);
    EXPECT_EQ(live.shift, 0);
}

TEST_F(EditorPanelTest, DrawCallbackPaintsTheSwatchesFromTheCurrentTab) {
    Tab *tab = payloadAt(first->tabs, 0);
    // Three different components, so that a swapped channel would show in the pixel.
    tab->normalColor[0] = 200;
    tab->normalColor[1] = 10;
    tab->normalColor[2] = 30;
    open(first);
    emu::drawPanel(panel(), DR_RENDER);
    for (int swatch : {CONTROL_NORMAL_COLOR, CONTROL_SELECT_COLOR}) {
        const emu::Control &area = control(swatch);
        // Sampled at the centre of the control's hot area, away from any border drawn around the
        // swatch.
        emu::Rgb pixel = panel().framebuffer.pixel(area.hotX() + area.hotW / 2, area.hotY() + area.hotH / 2);
        const int32_t *rgb = swatch == CONTROL_NORMAL_COLOR ? tab->normalColor : tab->selectColor;
        EXPECT_EQ(pixel,
                  (emu::Rgb{static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])}))
            << swatch;
    }
}

// A component goes from an integer to the picker's float and back. A conversion that lost one step
// would darken a colour whenever the dialog is accepted unchanged, so the full range from 0 to 255
// is tried.
TEST_F(EditorPanelTest, ColourPickerRoundTripsEveryComponent) {
    open(first);
    Tab *tab = payloadAt(first->tabs, 0);
    for (int value = 0; value <= 255; ++value) {
        // The channels get different values, for example 100, 155 and 50, so an exchange of two of
        // them is noticed as well.
        tab->normalColor[0] = value;
        tab->normalColor[1] = 255 - value;
        tab->normalColor[2] = value / 2;
        session.answerColorPick = [](LWColorPickLocal &request) {
            EXPECT_STREQ(request.title, "Button Color");
            return true; // accepted unchanged
        };
        emu::pressControl(control(CONTROL_NORMAL_COLOR));
        ASSERT_EQ(tab->normalColor[0], value);
        ASSERT_EQ(tab->normalColor[1], 255 - value);
        ASSERT_EQ(tab->normalColor[2], value / 2);
    }
}

TEST_F(EditorPanelTest, ColourPickerAnswers) {
    struct Case {
        const char *what;
        bool accept;
        float r, g, b;
        int expected[3];
    };
    // Accepted components are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as
    // 127, 0.25 gives 63.75 and is stored as 63. Values outside 0 to 1 end at the limits, -0.5 at
    // 0 and 7.0 at 255. A cancelled request leaves the tab's colour alone even though the floats
    // in it were changed.
    const Case cases[] = {
        {"cancelled", false, 0.9f, 0.9f, 0.9f, {0, 255, 0}},
        {"accepted", true, 0.5f, 0.25f, 1.0f, {127, 63, 255}},
        {"out of range", true, -0.5f, 7.0f, 0.0f, {0, 255, 0}},
    };
    open(first);
    ASSERT_EQ(emu::Session::current(), &session);
    Tab *tab = payloadAt(first->tabs, 0);
    for (const Case &c : cases) {
        tab->selectColor[0] = 0;
        tab->selectColor[1] = 255;
        tab->selectColor[2] = 0;
        session.answerColorPick = [&](LWColorPickLocal &request) {
            request.red = c.r;
            request.green = c.g;
            request.blue = c.b;
            return c.accept;
        };
        emu::pressControl(control(CONTROL_SELECT_COLOR));
        EXPECT_EQ(tab->selectColor[0], c.expected[0]) << c.what;
        EXPECT_EQ(tab->selectColor[1], c.expected[1]) << c.what;
        EXPECT_EQ(tab->selectColor[2], c.expected[2]) << c.what;
    }
    // Without the host's picker service the press must leave the colour as it is. The 9 differs
    // from the 0 the last case left, so it identifies the value set here.
    session.services.withhold("Color Picker");
    tab->selectColor[0] = 9;
    emu::pressControl(control(CONTROL_SELECT_COLOR));
    EXPECT_EQ(tab->selectColor[0], 9);
}

TEST_F(EditorPanelTest, NumberFieldsAreClamped) {
    struct Case {
        int index;
        const char *typed;
        // A pointer to member lets one loop check whichever Tab field the control writes to.
        int32_t Tab::*field;
        int stored;
    };
    // Width stays within 100 to 1024 and height ends at 1024. The margins stop at 0 but accept
    // 5000, and the button sizes stop at 2 but accept 3000, so those have no limit at 1024.
    const Case cases[] = {
        {CONTROL_WIDTH, "50", &Tab::width, 100},
        {CONTROL_WIDTH, "1025", &Tab::width, 1024},
        {CONTROL_WIDTH, "700", &Tab::width, 700},
        {CONTROL_HEIGHT, "99999", &Tab::height, 1024},
        {CONTROL_MARGIN_TOP, "-3", &Tab::marginTop, 0},
        {CONTROL_MARGIN_TOP, "5000", &Tab::marginTop, 5000},
        {CONTROL_LEFT, "-1", &Tab::left, 0},
        {CONTROL_BUTTON_WIDTH, "1", &Tab::buttonWidth, 2},
        {CONTROL_BUTTON_HEIGHT, "1", &Tab::buttonHeight, 2},
        {CONTROL_BUTTON_HEIGHT, "3000", &Tab::buttonHeight, 3000},
    };
    open(first);
    ASSERT_EQ(emu::Session::current(), &session);
    Tab *tab = payloadAt(first->tabs, 0);
    for (const Case &c : cases) {
        std::string error;
        ASSERT_TRUE(emu::typeIntoControl(control(c.index), c.typed, error)) << error;
        EXPECT_EQ(tab->*c.field, c.stored) << control(c.index).label << " " << c.typed;
        // The control must show the stored number and not the typed one: after "50" the width
        // field reads "100".
        EXPECT_EQ(emu::shownValue(control(c.index)), std::to_string(c.stored)) << c.typed;
    }
}

TEST_F(EditorPanelTest, TabNameFieldShowsWhatWasStored) {
    open(first);
    std::string error;
    std::string longName(300, 'n');
    ASSERT_TRUE(emu::typeIntoControl(control(CONTROL_TAB_NAME), longName, error)) << error;
    Tab *tab = payloadAt(first->tabs, 0);
    EXPECT_EQ(std::string(tab->name), std::string(259, 'n')) << "the 259 characters a name holds";
    // The field is read back after the cut, so the user sees the 259 characters kept and not the
    // 300 typed.
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), tab->name);
    ASSERT_TRUE(emu::typeIntoControl(control(CONTROL_TAB_NAME), "Face", error)) << error;
    EXPECT_STREQ(tab->name, "Face");
    // Row text is the tab name behind one leading space.
    EXPECT_STREQ(tabRowText(editorPanel(), 0), " Face");
}

TEST_F(EditorPanelTest, RowTextOfAFullLengthNameIsCutToFit) {
    Tab *tab = payloadAt(first->tabs, 0);
    std::memset(tab->name, 'x', 259);
    tab->name[259] = '\0';
    open(first);
    // The leading space uses one of the 259 characters a row text holds, so a name of full length
    // loses its last character and 258 remain.
    const char *text = tabRowText(editorPanel(), 0);
    EXPECT_EQ(std::strlen(text), 259u);
    EXPECT_EQ(text[0], ' ');
    EXPECT_EQ(std::string(text + 1), std::string(258, 'x'));
    EXPECT_STREQ(tabRowText(nullptr, 0), "");
    // A row past the end yields the bare leading space, whereas a missing editor yields an empty
    // string.
    EXPECT_STREQ(tabRowText(editorPanel(), 5), " ");
}

// Binding adds a default tab to an empty character, so the fields have a tab to show and write to.
TEST_F(EditorPanelTest, APickerWithoutTabsGetsOneWhenBound) {
    clearTabs(first);
    ASSERT_EQ(first->tabs->count, 0);
    open(first);
    ASSERT_EQ(first->tabs->count, 1);
    EXPECT_STREQ(payloadAt(first->tabs, 0)->name, "New_Tab");
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "New_Tab");
}

TEST_F(EditorPanelTest, TabListShrunkUnderTheEditorKeepsTheCurrentTabInRange) {
    addTab(first, "Two");
    addTab(first, "Three");
    EditorPanel *editor = open(first);
    // The last of three tabs. After the replacement below one tab is left, and index 2 would point
    // past the end of the list.
    first->currentTab = 2;
    // A scene load replaces the tabs while the panel shows them.
    clearTabs(first);
    addTab(first, "Loaded");
    // Drawing comes before the refresh because the host may repaint before the editor has been
    // told of the new tabs; the draw has to cope with the shortened list by itself.
    emu::drawPanel(panel(), DR_REFRESH);
    refreshEditorPanel(editor);
    EXPECT_EQ(first->currentTab, 0);
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "Loaded");
    // Adding items works on the current tab, so this would reach a tab that is gone if the index
    // had not been brought back to 0.
    emu::pressControl(control(CONTROL_ADD_SELECT_ITEM));
    EXPECT_EQ(first->currentTab, 0);
}

TEST_F(EditorPanelTest, DragFromTheHeaderWithNothingSelectedMovesNothing) {
    addTab(first, "B");
    addTab(first, "C");
    EditorPanel *editor = open(first);
    ASSERT_EQ(editor->tabList.selection, -1);
    // Press on the tab list's header band, then drag down onto row 0.
    emu::mouseButton(panel(), true, 20, 70);
    // The list starts at y 64 with an 18 pixel header, so the press at 70 lies in the header and
    // 64 + 18 + 5 = 87 lies in row 0.
    emu::mouseMove(panel(), 20, 64 + 18 + 5);
    emu::mouseButton(panel(), false, 20, 64 + 18 + 5);
    const char *order[] = {"New_Tab", "B", "C"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(payloadAt(first->tabs, i)->name, order[i]);
    EXPECT_EQ(first->currentTab, 0); // the row under the pointer, now highlighted
    EXPECT_EQ(editor->tabList.selection, 0);
    // A source row of -1 means that no tab was picked up. The call still returns 1 and makes the
    // target row current, but the order of the tabs stays.
    EXPECT_EQ(tabMoved(editor, -1, 1), 1);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(payloadAt(first->tabs, i)->name, order[i]);
    EXPECT_EQ(first->currentTab, 1);
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "B");
}

TEST_F(EditorPanelTest, DragOntoARowThatIsNoLongerThereChangesNothing) {
    addTab(first, "B");
    EditorPanel *editor = open(first);
    // There are two tabs, so row 2 is one past the end. Such a move returns 0 and changes neither
    // the order nor the current tab.
    EXPECT_EQ(tabMoved(editor, 0, 2), 0);
    EXPECT_EQ(tabMoved(editor, 1, -1), 0);
    EXPECT_EQ(first->currentTab, 0);
    EXPECT_STREQ(payloadAt(first->tabs, 0)->name, "New_Tab");
    // A valid move takes the tab along: "New_Tab" goes from row 0 to row 1, "B" moves up, and the
    // current tab follows to 1.
    EXPECT_EQ(tabMoved(editor, 0, 1), 1);
    EXPECT_STREQ(payloadAt(first->tabs, 0)->name, "B");
    EXPECT_EQ(first->currentTab, 1);
}

// Rows 0 and 2 of the first tab's four items are checked, then the rows
// change; no check may outlive its row, so "Delete" then removes nothing.
TEST_F(EditorPanelTest, EveryChangeOfTheItemRowsClearsTheirChecks) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas cannot capture and get the fixture as an
        // argument instead.
        void (*change)(EditorPanelTest &test);
        int rowsAfter;
    };
    const Case cases[] = {
        {"the bound picker reloaded in place with as many items",
         [](EditorPanelTest &t) {
             // Four items again, the same number as before: comparing row counts would not reveal
             // that the rows are new ones.
             Tab *loaded = payloadAt(t.second->tabs, 0);
             t.addItems(loaded, 0x10000100u, 4);
             t.loadInPlace(t.first, t.second);
         },
         4},
        {"another tab clicked",
         [](EditorPanelTest &t) {
             // Row 1 of the tab list: 64 + 18 for the header + 18 for row 0 + 9 = 109. That is tab
             // "B", which has four items of its own.
             emu::mouseButton(t.panel(), true, 20, 109);
             emu::mouseButton(t.panel(), false, 20, 109);
         },
         4},
        {"a drag from the header onto another tab", [](EditorPanelTest &) { tabMoved(editorPanel(), -1, 1); }, 4},
        {"a tab added", [](EditorPanelTest &t) { emu::pressControl(t.control(CONTROL_ADD_TAB)); }, 0},
        {"the tab deleted", [](EditorPanelTest &t) { emu::pressControl(t.control(CONTROL_DELETE_TAB)); }, 4},
        {"selected items added", [](EditorPanelTest &t) { emu::pressControl(t.control(CONTROL_ADD_SELECT_ITEM)); }, 4},
        {"checked items deleted", [](EditorPanelTest &t) { emu::pressControl(t.control(CONTROL_DELETE_ITEMS)); }, 2},
        {"an unchecked item deleted from the scene",
         [](EditorPanelTest &t) {
             // The id of row 1 followed by a null new id, which marks the item as gone, and the
             // null that ends the list. The checked row 2 moves up to row 1, so a check kept by
             // position would now sit on a different item.
             const LWItemID gone[] = {reinterpret_cast<LWItemID>(0x10000001u), LWITEM_NULL, LWITEM_NULL};
             changePickerIds(t.first, gone);
         },
         3},
        {"the panel bound anew",
         [](EditorPanelTest &t) {
             // Closed first, since opening an already open panel would not bind anything.
             emu::closePanel(t.panel());
             t.open(t.first);
         },
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have added, deleted or replaced tabs, so both characters are
        // rebuilt before the panel is opened on tab "A".
        clearTabs(first);
        addTab(first, "A");
        addTab(first, "B");
        addItems(payloadAt(first->tabs, 0), 0x10000000u, 4);
        addItems(payloadAt(first->tabs, 1), 0x10000010u, 4);
        clearTabs(second);
        addTab(second, "Loaded");
        EditorPanel *editor = open(first);
        ASSERT_NE(editor, nullptr);
        pressItemRow(0);
        // Alt adds row 2 to the checks; row 0 stays checked, as the payloads below confirm with 1
        // for checked and 0 for unchecked.
        pressItemRow(2, true);
        // Held across the change on purpose: the editor must refill this same list, with one entry
        // per new row.
        SlotList *checks = editor->itemList.checks;
        ASSERT_EQ(payloadAt(checks, 0), 1u);
        ASSERT_EQ(payloadAt(checks, 1), 0u);
        ASSERT_EQ(payloadAt(checks, 2), 1u);

        c.change(*this);
        // Looked up after the change, because several cases make another tab current or free the
        // old one.
        Tab *shown = currentTabOf(first);
        ASSERT_EQ(shown->items->count, c.rowsAfter);
        EXPECT_EQ(checks->count, c.rowsAfter) << "one check per row";
        for (uintptr_t payload : payloads(checks)) EXPECT_EQ(payload, 0u);
        emu::pressControl(control(CONTROL_DELETE_ITEMS));
        EXPECT_EQ(currentTabOf(first)->items->count, c.rowsAfter) << "nothing checked, nothing deleted";
        // The next round clears the tabs and needs a new binding, which an open panel would
        // refuse.
        destroyEditorPanel();
    }
}

TEST_F(EditorPanelTest, HooksWithoutAPanelOrCharacterDoNothing) {
    EXPECT_EQ(tabCount(nullptr), 0);
    EXPECT_EQ(itemCount(nullptr), 0);
    EXPECT_STREQ(itemCellText(nullptr, 0, 0), "");
    EXPECT_EQ(tabSelected(nullptr, 0, 0), 0);
    EXPECT_EQ(tabMoved(nullptr, 0, 1), 0);
    EXPECT_EQ(itemListClicked(nullptr, -1, 0, 0, 0, 420, 18, nullptr), 0);
    onControlEvent(nullptr, nullptr);
    // Value-initialised, so its character pointer is null: the hooks have to check for the
    // character as well as for the panel.
    EditorPanel unbound{};
    EXPECT_EQ(tabCount(&unbound), 0);
    onControlEvent(nullptr, &unbound);
}

} // namespace
