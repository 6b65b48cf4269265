// The editor panel: built once on first use, re-bound to whichever
// instance's options are invoked, destroyed with any master instance.
#include "editor/editor_panel.h"

#include <cstdlib>

#include "editor/editor_actions.h"
#include "host/panel_calls.h"
#include "host/panel_values.h"
#include "host/raster_calls.h"

namespace {

// Builds one editor panel, keeps it in theEditor and moves it from Character to Character.
// bindEditorPanel builds it if needed, points it at a Character and starts at the first tab;
// refreshEditorPanel then copies the model into the controls, the regions and the swatches. The
// host calls back with the EditorPanel as user data, for drawing, opening, closing, keys and
// mouse, and the mouse and modifier keys go on to the region set. theEditor must be set before
// controls are placed, as placeControl hands it to each of them.
EditorPanel *theEditor = nullptr;

// One control's label, type, descriptor and position. A row's place in the table becomes its index
// in EditorPanel::controls, so the rows must follow the order of the CONTROL_ constants.
struct ControlSpec {
    const char *label;
    const char *typeName;
    LWPanControlDesc desc;
    int x, y;
};

// Rows 4 to 13 form two columns (x 232 and 352) with a pitch of 24.
const ControlSpec kControls[CONTROL_COUNT] = {
    {"Character Name", "EditControl", {LWT_STRING, 40, 0}, 120, 8},
    {"Add", "ButtonControl", {LWT_AREA, 48, 0}, 10, 40},
    {"Delete", "ButtonControl", {LWT_AREA, 48, 0}, 62, 40},
    {"Tab Name", "EditControl", {LWT_STRING, 35, 0}, 232, 62},
    {"Width", "NumControl", {LWT_INTEGER, 0, 0}, 232, 86},
    {"Height", "NumControl", {LWT_INTEGER, 0, 0}, 352, 86},
    {"Margin Top", "NumControl", {LWT_INTEGER, 0, 0}, 232, 110},
    {"Left", "NumControl", {LWT_INTEGER, 0, 0}, 352, 110},
    {"Button Width", "NumControl", {LWT_INTEGER, 0, 0}, 232, 134},
    {"Height", "NumControl", {LWT_INTEGER, 0, 0}, 352, 134},
    {"Normal Color", "AreaControl", {LWT_AREA, 20, 20}, 232, 158},
    {"Select Color", "AreaControl", {LWT_AREA, 20, 20}, 352, 158},
    {"Button Text", "BoolControl", {LWT_BOOLEAN, 0, 0}, 232, 182},
    {"Fit Text Size", "BoolControl", {LWT_BOOLEAN, 0, 0}, 352, 182},
    {"Add Select Item", "ButtonControl", {LWT_AREA, 96, 0}, 8, 224},
    {"Delete", "ButtonControl", {LWT_AREA, 96, 0}, 108, 224},
    {"Select All Null", "ButtonControl", {LWT_AREA, 96, 0}, 350, 224},
    {"Export", "ButtonControl", {LWT_AREA, 100, 0}, 177, 500},
};

// Declared ahead because buildEditorPanel installs these callbacks before their definitions
// appear.
void onPanelDraw(LWPanelID panel, void *userData, int mode);
void onPanelOpen(LWPanelID, void *userData);
void onPanelClose(LWPanelID, void *userData);
void onPanelActivate(LWPanelID, void *userData);
void onPanelKeyDown(LWPanelID, void *userData, uint32_t keyCode);
void onPanelKeyUp(LWPanelID, void *userData, uint32_t keyCode);
void onPanelMouse(LWPanelID, void *userData, int qualifiers, int x, int y);

// An integer attribute is passed by address, while user data and callbacks are passed as the
// pointer itself. The address is that of the parameter, so it holds only during the call.
void setPanelInt(LWPanelID panel, int tag, int value) { panelSet(panel, tag, &value); }

template <typename F> void setPanelCallback(LWPanelID panel, int tag, F *callback) {
    panelSet(panel, tag, reinterpret_cast<void *>(callback));
}

// The lists' rows and callbacks, once wireEditorRegions has placed them.
void configureTabList(EditorPanel *editor) {
    RowList &list = editor->tabList;
    list.getCount = tabCount;
    list.getText = tabRowText;
    list.drawHeader = drawTabListHeader;
    list.onSelect = tabSelected;
    list.onMove = tabMoved;
    // The list hands this pointer back to every hook, and the hooks cast it to EditorPanel, so it
    // must be the editor and not the list.
    list.userData = editor;
}

void configureItemList(EditorPanel *editor) {
    CheckList &list = editor->itemList;
    list.getCount = itemCount;
    list.getCellText = itemCellText;
    list.drawHeader = drawItemListHeader;
    list.drawCell = drawItemCell;
    list.onCellClick = itemListClicked;
    // As with the tab list, the hooks cast this pointer back to EditorPanel.
    list.userData = editor;
}

// Whatever of the panel was built, gone again.
void discardEditorPanel(EditorPanel *editor) {
    panelDestroy(editor->hostPanel);
    destroyRegionSet(editor->regionSet);
    // Freed after the region set, because the lists and scrolls wired into the regions are stored
    // inside the editor.
    std::free(editor);
    // Cleared so that the next bindEditorPanel builds a new panel instead of using freed memory.
    theEditor = nullptr;
}

// The panel with every control and region, or null (and nothing left behind)
// when the host cannot give it all of them: without a panel, a control, the
// regions or the display metrics, options do nothing.
EditorPanel *buildEditorPanel(Character *character) {
    // Tested before anything is allocated, so there is nothing to undo.
    if (!rasterServicesPresent()) return nullptr;
    // Zeroed memory leaves the panel, control and region pointers null until they are filled, so a
    // build that stops halfway holds no stray pointers when it is discarded.
    auto *editor = static_cast<EditorPanel *>(std::calloc(1, sizeof(EditorPanel)));
    if (editor == nullptr) return nullptr;
    editor->isOpen = 0;
    editor->character = character;
    // Published before the build is done because placeControl reads theEditor; discardEditorPanel
    // clears it again on failure.
    theEditor = editor;

    editor->hostPanel = panelCreate(kPanelTitle);
    bool complete = editor->hostPanel != nullptr;
    for (int i = 0; i < CONTROL_COUNT && complete; ++i) {
        // The descriptor is copied out of the const table, so panelAddControl is given a writable
        // one.
        controlDesc = kControls[i].desc;
        editor->controls[i] =
            panelAddControl(editor->hostPanel, kControls[i].typeName, &controlDesc, kControls[i].label);
        // The first control that cannot be made ends the loop, and the whole panel is then
        // discarded.
        complete = editor->controls[i] != nullptr;
    }
    if (!complete) {
        discardEditorPanel(editor);
        return nullptr;
    }
    for (int i = 0; i < CONTROL_COUNT; ++i) placeControl(editor->controls[i], kControls[i].x, kControls[i].y);

    editor->regionSet = buildRegionSet(editorRegionTable, editor->hostPanel, nullptr);
    const LWDisplayMetrics *metrics = displayMetrics();
    // Regions are addressed by their REGION_ number, so a set with fewer or more of them than
    // expected is refused as a whole.
    if (editor->regionSet == nullptr || editor->regionSet->count != REGION_COUNT || metrics == nullptr) {
        discardEditorPanel(editor);
        return nullptr;
    }
    wireEditorRegions(editor->regionSet, metrics->textHeight, &editor->tabList, &editor->tabScroll, &editor->itemList,
                      &editor->itemScroll);
    configureTabList(editor);
    configureItemList(editor);
    // Started only now, when both lists have their callbacks and user data.
    startRegionSet(editor->regionSet);

    LWPanelID panel = editor->hostPanel;
    panelSet(panel, PAN_USERDATA, editor);
    setPanelCallback(panel, PAN_USERDRAW, onPanelDraw);
    setPanelCallback(panel, PAN_USEROPEN, onPanelOpen);
    setPanelCallback(panel, PAN_USERCLOSE, onPanelClose);
    setPanelCallback(panel, PAN_USERACTIVATE, onPanelActivate);
    setPanelCallback(panel, PAN_USERKEYS, onPanelKeyDown);
    setPanelCallback(panel, PAN_USERKEYUPS, onPanelKeyUp);
    setPanelCallback(panel, PAN_MOUSEBUTTON, onPanelMouse);
    // Button presses and moves share one callback; the qualifiers are passed on to dispatchMouse
    // with the position.
    setPanelCallback(panel, PAN_MOUSEMOVE, onPanelMouse);
    setPanelInt(panel, PAN_W, kPanelWidth);
    setPanelInt(panel, PAN_H, kPanelHeight);
    // Centres the panel: on a display 1920 wide, a panel of width 500 would start at (1920 - 500)
    // / 2 = 710.
    setPanelInt(panel, PAN_X, (metrics->width - kPanelWidth) / 2);
    setPanelInt(panel, PAN_Y, (metrics->height - kPanelHeight) / 2);
    return editor;
}

// Paints the two colour swatches over the active areas of their controls, asking for the areas on
// each draw. Without a tab there is no colour to show, but the regions are still presented.
void onPanelDraw(LWPanelID panel, void *userData, int mode) {
    auto *editor = static_cast<EditorPanel *>(userData);
    if (editor == nullptr || editor->character == nullptr) return;
    Tab *tab = currentTabOf(editor->character);
    if (tab != nullptr) {
        const int32_t *colors[] = {tab->normalColor, tab->selectColor};
        const int swatches[] = {CONTROL_NORMAL_COLOR, CONTROL_SELECT_COLOR};
        for (int i = 0; i < 2; ++i) {
            LWControl *control = editor->controls[swatches[i]];
            int x = getControlInt(control, CTL_HOTX), y = getControlInt(control, CTL_HOTY);
            int w = getControlInt(control, CTL_HOTW), h = getControlInt(control, CTL_HOTH);
            panelRGBBox(panel, colors[i][0], colors[i][1], colors[i][2], x, y, w, h);
        }
    }
    // refreshEditorPanel calls with mode 0 after it has redrawn the regions itself, so in that
    // case only the swatches are painted.
    if (editor->regionSet != nullptr && mode != 0) presentRegions(editor->regionSet);
}

void onPanelOpen(LWPanelID, void *userData) {
    if (auto *editor = static_cast<EditorPanel *>(userData)) editor->isOpen = 1;
}

void onPanelClose(LWPanelID, void *userData) {
    if (auto *editor = static_cast<EditorPanel *>(userData)) editor->isOpen = 0;
}

void onPanelActivate(LWPanelID, void *userData) {
    auto *editor = static_cast<EditorPanel *>(userData);
    if (editor == nullptr || editor->isOpen != 1 || editor->regionSet == nullptr) return;
    // A modifier released while another window had the keyboard sends no key-up here, so all of
    // them count as released when the panel becomes active again.
    editor->regionSet->live = ModifierKeys{};
}

// Only the low 16 bits of a key code name the key.
int *modifierFlag(EditorPanel *editor, uint32_t keyCode) {
    if (editor == nullptr || editor->regionSet == nullptr) return nullptr;
    ModifierKeys &keys = editor->regionSet->live;
    switch (keyCode & 0xffffu) {
    case LWK_CTRL: return &keys.ctrl;
    case LWK_ALT: return &keys.alt;
    case LWK_SHIFT: return &keys.shift;
    default: return nullptr;
    }
}

void onPanelKeyDown(LWPanelID, void *userData, uint32_t keyCode) {
    if (int *flag = modifierFlag(static_cast<EditorPanel *>(userData), keyCode)) *flag = 1;
}

void onPanelKeyUp(LWPanelID, void *userData, uint32_t keyCode) {
    if (int *flag = modifierFlag(static_cast<EditorPanel *>(userData), keyCode)) *flag = 0;
}

void onPanelMouse(LWPanelID, void *userData, int qualifiers, int x, int y) {
    auto *editor = static_cast<EditorPanel *>(userData);
    if (editor != nullptr) dispatchMouse(editor->regionSet, qualifiers, x, y);
}

} // namespace

EditorPanel *editorPanel() { return theEditor; }

// Returns the current tab and also corrects the stored index: with three tabs, 5 becomes 2 and -1
// becomes 0. Null means that there is no Character, no tab list or no tab, and callers must check
// for it. Code that uses currentTab directly can rely on its range after this call as long as the
// list does not change.
Tab *currentTabOf(Character *character) {
    if (character == nullptr || character->tabs == nullptr || character->tabs->count == 0) return nullptr;
    if (character->currentTab >= character->tabs->count) character->currentTab = character->tabs->count - 1;
    if (character->currentTab < 0) character->currentTab = 0;
    return payloadAt(character->tabs, character->currentTab);
}

void placeControl(LWControl *control, int x, int y) {
    int width = getControlInt(control, CTL_W);
    int activeWidth = getControlInt(control, CTL_HOTW);
    // Shifts the control so that its active part, not its label, starts at x, given that the
    // active part is at the right end. With x 232, a full width of 130 and an active width of 60,
    // the control starts at 162 and the active part at 232, which lines up the fields of a column.
    setControlInt(control, CTL_X, x + activeWidth - width);
    setControlInt(control, CTL_Y, y);
    // onControlEvent receives this pointer as its user data, so theEditor must already be set.
    setControlPointer(control, CTL_USERDATA, theEditor);
    setControlPointer(control, CTL_EVENT, reinterpret_cast<void *>(onControlEvent));
}

// Makes the panel show the given Character, which must not be null and must have a tab list. If
// the panel cannot be built, the Character is left unchanged.
void bindEditorPanel(Character *character) {
    if (theEditor == nullptr && buildEditorPanel(character) == nullptr) return;
    EditorPanel *editor = theEditor;
    // Needed for a panel that already existed and may still point at another Character.
    editor->character = character;
    // A picker loaded from a scene may hold no tab; every action needs one.
    if (character->tabs->count == 0) {
        if (Tab *tab = newTab()) append(character->tabs, tab);
    }
    // Binding starts at the first tab with no item row selected, whatever was current before; -1
    // stands for no row.
    character->currentTab = 0;
    character->currentItem = -1;
    editor->checkAllToggle = 0;
    // The checks were made for the rows of the former tab, so they are dropped before the new rows
    // are drawn.
    resetItemChecks(editor);
    refreshEditorPanel(editor);
}

void resetItemChecks(EditorPanel *editor) {
    if (editor != nullptr) sendRegionMessage(editor->regionSet, REGION_ITEM_LIST, RM_RESET_CHECKS, nullptr);
}

void editorPickerLoaded(Character *character) {
    EditorPanel *editor = theEditor;
    // Loading a Character that the panel does not show needs no update of the screen.
    if (editor == nullptr || character == nullptr || editor->character != character) return;
    // The tab in charge stays, brought within the loaded tabs; no item row
    // is, as the rows may be others. The lists, fields and swatches follow.
    currentTabOf(character);
    character->currentItem = -1;
    editor->checkAllToggle = 0;
    resetItemChecks(editor);
    int top = 0;
    // Sent after currentTabOf has corrected the index, so the list never highlights a row beyond
    // the loaded tabs.
    sendRegionMessage(editor->regionSet, REGION_TAB_LIST, RM_SET_SELECTION, &character->currentTab);
    sendRegionMessage(editor->regionSet, REGION_ITEM_LIST, RM_SET_TOP, &top);
    sendRegionMessage(editor->regionSet, REGION_ITEM_LIST, RM_SET_SELECTION, &character->currentItem);
    sendRegionMessage(editor->regionSet, REGION_TAB_SCROLL, RM_REFRESH, nullptr);
    sendRegionMessage(editor->regionSet, REGION_ITEM_SCROLL, RM_REFRESH, nullptr);
    refreshEditorPanel(editor);
}

void editorItemIdsChanged(Character *character, ItemIdChange change) {
    EditorPanel *editor = theEditor;
    if (editor == nullptr || character == nullptr || editor->character != character) return;
    if (change == ITEM_IDS_UNCHANGED) return;
    // Only removed rows shift the positions on which the selection and the checks depend. For any
    // other change both are kept and a refresh is enough to show the new names.
    if (change == ITEM_ROWS_REMOVED) {
        character->currentItem = -1;
        sendRegionMessage(editor->regionSet, REGION_ITEM_LIST, RM_SET_SELECTION, &character->currentItem);
        resetItemChecks(editor);
        sendRegionMessage(editor->regionSet, REGION_ITEM_SCROLL, RM_REFRESH, nullptr);
    }
    refreshEditorPanel(editor);
}

LWError openEditorPanel(LWInstance instance) {
    // A panel that is already open stays with the Character it shows, even if the options of
    // another instance are invoked.
    if (theEditor != nullptr && theEditor->isOpen == 1) return nullptr;
    bindEditorPanel(static_cast<Character *>(instance));
    // theEditor is still null if the build failed; then nothing opens, and the null result reports
    // no error to the host.
    if (theEditor != nullptr) panelOpen(theEditor->hostPanel, PANF_MOUSETRAP);
    return nullptr;
}

// Copies the model into the controls, then redraws the regions and the swatches. Without a tab
// only the Character's name is written and the tab fields keep their former contents.
void refreshEditorPanel(EditorPanel *editor) {
    if (editor == nullptr || editor->character == nullptr) return;
    Character *character = editor->character;
    Tab *tab = currentTabOf(character);
    setControlText(editor->controls[CONTROL_CHARACTER_NAME], character->name);
    if (tab != nullptr) {
        setControlText(editor->controls[CONTROL_TAB_NAME], tab->name);
        setControlValue(editor->controls[CONTROL_WIDTH], tab->width);
        setControlValue(editor->controls[CONTROL_HEIGHT], tab->height);
        setControlValue(editor->controls[CONTROL_MARGIN_TOP], tab->marginTop);
        setControlValue(editor->controls[CONTROL_LEFT], tab->left);
        setControlValue(editor->controls[CONTROL_BUTTON_WIDTH], tab->buttonWidth);
        setControlValue(editor->controls[CONTROL_BUTTON_HEIGHT], tab->buttonHeight);
        setControlValue(editor->controls[CONTROL_BUTTON_TEXT], tab->buttonText);
        setControlValue(editor->controls[CONTROL_FIT_TEXT_SIZE], tab->fitTextSize);
    }
    redrawRegions(editor->regionSet, 1);
    // No host redraw follows a refresh (a tab click, a load), so the swatches
    // are painted here: otherwise they would go on showing the colours of the
    // tab shown before.
    if (editor->isOpen == 1) onPanelDraw(editor->hostPanel, editor, 0);
}

void destroyEditorPanel() {
    EditorPanel *editor = theEditor;
    if (editor == nullptr) return;
    // An open panel is closed while the editor still exists, since the close callback writes to
    // it.
    if (editor->isOpen == 1) panelClose(editor->hostPanel);
    discardEditorPanel(editor);
}
