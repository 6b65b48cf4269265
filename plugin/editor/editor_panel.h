// The single editor panel of the process: its record, building, binding to
// a Character, refresh from the model, the panel callbacks and teardown.
#pragma once

#include "editor/editor_regions.h"
#include "lwpanel.h"
#include "lwtypes.h"
#include "model/item_ids.h"
#include "model/picker.h"
#include "widgets/check_list.h"
#include "widgets/region_set.h"
#include "widgets/row_list.h"
#include "widgets/scroll_bar.h"

// Positions of the controls in `EditorPanel::controls`, in the order they
// are added.
enum ControlIndex {
    CONTROL_CHARACTER_NAME = 0,
    CONTROL_ADD_TAB = 1,
    CONTROL_DELETE_TAB = 2,
    CONTROL_TAB_NAME = 3,
    CONTROL_WIDTH = 4,
    CONTROL_HEIGHT = 5,
    CONTROL_MARGIN_TOP = 6,
    CONTROL_LEFT = 7,
    CONTROL_BUTTON_WIDTH = 8,
    CONTROL_BUTTON_HEIGHT = 9,
    CONTROL_NORMAL_COLOR = 10,
    CONTROL_SELECT_COLOR = 11,
    CONTROL_BUTTON_TEXT = 12,
    CONTROL_FIT_TEXT_SIZE = 13,
    CONTROL_ADD_SELECT_ITEM = 14,
    CONTROL_DELETE_ITEMS = 15,
    CONTROL_SELECT_ALL_NULL = 16,
    CONTROL_EXPORT = 17,
    CONTROL_COUNT = 18
};

constexpr char kPanelTitle[] = "Tessarune 0.50";
constexpr int kPanelWidth = 454;
constexpr int kPanelHeight = 540;

struct EditorPanel {
    LWPanelID hostPanel;
    LWControl *controls[CONTROL_COUNT];
    RegionSet *regionSet;
    RowList tabList;
    ScrollBar tabScroll;
    CheckList itemList;
    ScrollBar itemScroll;
    int32_t isOpen;
    Character *character; // not owned
    int32_t checkAllToggle;
};

// The one panel, or null while none exists.
EditorPanel *editorPanel();

// The MasterInterface's options entry. Always answers null.
LWError openEditorPanel(LWInstance instance);
void bindEditorPanel(Character *character);
void destroyEditorPanel();
void refreshEditorPanel(EditorPanel *editor);
// One clear check per row of the current tab. Sent whenever the rows the
// checks stand for change (another tab, a load, items added or deleted), so
// that no check outlives the row it was set on.
void resetItemChecks(EditorPanel *editor);
// The Character's contents were loaded anew; when the panel shows it, the
// item checks are reset and the lists and fields show the loaded picker.
void editorPickerLoaded(Character *character);
// The host renumbered or deleted items of the Character; when the panel shows
// it, the lists are redrawn (the names shown come from the IDs), and when rows
// were removed the item selection and checks are reset first.
void editorItemIdsChanged(Character *character, ItemIdChange change);
void placeControl(LWControl *control, int x, int y);

// The Tab being edited. `currentTab` is first brought back within the tab
// list, so a picker replaced by a scene load is never read out of range.
// Null only when the Character has no tab.
Tab *currentTabOf(Character *character);
