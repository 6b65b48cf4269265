// The control dispatcher and the actions of the 18 controls. Each action
// changes the model, then brings the screen up to date in the one way fixed
// for that control.
#include "editor/editor_actions.h"

#include <cstdio>
#include <cstdlib>

#include "export/xml_export.h"
#include "host/host_services.h"
#include "host/panel_calls.h"
#include "host/panel_values.h"

namespace {

// Turns control events from the editor panel into changes of the bound Character. onControlEvent
// finds the control by its handle, takes the current tab and passes what is needed to one action.
// The actions keep no state of their own: they work on the Character behind the EditorPanel and
// reach the lists through region messages, whose parameter is a pointer the region reads or fills.
// The item checks are held apart from the item rows and matched to them by position, so an action
// that changes which rows are shown also resets the checks.
constexpr char kColorPickerTitle[] = "Button Color";
constexpr int kCommandSize = 260;

// The pointer to member lets editNumber serve all six number controls; each row pairs one Tab
// field with the limits it is held to.
struct NumberField {
    int32_t Tab::*field;
    int32_t lower;
    int32_t upper; // 0: none
};

// Looked up by control index minus CONTROL_WIDTH, so the rows must keep the order of the six
// number controls, and those must be numbered without gaps.
const NumberField kNumberFields[] = {
    {&Tab::width, 100, 1024}, {&Tab::height, 100, 1024}, {&Tab::marginTop, 0, 0},
    {&Tab::left, 0, 0},       {&Tab::buttonWidth, 2, 0}, {&Tab::buttonHeight, 2, 0},
};

void region(EditorPanel *editor, EditorRegion id, RegionMessage code, void *param = nullptr) {
    sendRegionMessage(editor->regionSet, id, code, param);
}

// The check marks belong to the item list region, which answers by writing its list's address
// through the parameter.
SlotList *itemChecks(EditorPanel *editor) {
    SlotList *checks = nullptr;
    region(editor, REGION_ITEM_LIST, RM_GET_CHECKS, &checks);
    return checks;
}

// Adding or deleting a tab makes another tab current, whose rows the item
// checks do not stand for.
void afterTabListChange(EditorPanel *editor) {
    resetItemChecks(editor);
    region(editor, REGION_TAB_LIST, RM_SET_SELECTION, &editor->character->currentTab);
    region(editor, REGION_TAB_SCROLL, RM_REFRESH);
    refreshEditorPanel(editor);
}

void addTab(EditorPanel *editor) {
    Character *character = editor->character;
    Tab *tab = newTab();
    // If the tab cannot be made or appended, currentTab and the screen stay as they were.
    if (tab == nullptr || append(character->tabs, tab) < 0) {
        freeTab(tab);
        return;
    }
    // The new tab is the last one: with three tabs before, currentTab becomes 3.
    character->currentTab = character->tabs->count - 1;
    afterTabListChange(editor);
}

void deleteTab(EditorPanel *editor) {
    Character *character = editor->character;
    // The last tab cannot be deleted, because the other tab and item actions need a current tab.
    if (character->tabs->count < 2) return;
    // Freed while the list still holds it, since the index is the only way to reach it.
    // currentTabOf also brings currentTab into range, which the removal on the next line relies
    // on.
    freeTab(currentTabOf(character));
    removeAt(character->tabs, character->currentTab);
    // Deleting the last of three tabs leaves index 2 with a count of 2, so it drops to 1. Deleting
    // an earlier one keeps the index, which then names the tab that followed.
    if (character->currentTab >= character->tabs->count) character->currentTab = character->tabs->count - 1;
    afterTabListChange(editor);
}

// Limits the typed value, stores it and writes it back, so the field shows what the model holds. A
// width of 50 becomes 100 and one of 2000 becomes 1024; a button width of 1 becomes 2, while 5000
// stays.
void editNumber(LWControl *control, Tab *tab, const NumberField &number) {
    int32_t value = getControlInt(control, CTL_VALUE);
    if (value < number.lower) value = number.lower;
    if (number.upper != 0 && value > number.upper) value = number.upper;
    tab->*number.field = value;
    setControlValue(control, value);
}

void editColor(EditorPanel *editor, int32_t color[3]) {
    double fractions[3];
    for (int i = 0; i < 3; ++i) fractions[i] = color[i] / 255.0;
    LWColorActivateFunc *picker = colorPicker();
    if (picker == nullptr) return;
    LWColorPickLocal request{};
    request.result = 0;
    request.title = kColorPickerTitle;
    request.red = static_cast<float>(fractions[0]);
    request.green = static_cast<float>(fractions[1]);
    request.blue = static_cast<float>(fractions[2]);
    request.data = nullptr;
    request.hotFunc = nullptr;
    if (picker(LWCOLORPICK_VERSION, &request) == AFUNC_OK && request.result > 0) {
        fractions[0] = request.red;
        fractions[1] = request.green;
        fractions[2] = request.blue;
    }
    // The result starts at 0, so a picker that fails or is cancelled leaves the colour untouched
    // and causes no redraw.
    if (request.result != 1) return;
    for (int i = 0; i < 3; ++i) {
        // A fraction of 1.2 scales to 306 and is held to 255; one of -0.1 scales to -25.5 and
        // becomes 0.
        double scaled = fractions[i] * 255.0;
        // Compared before the conversion, so no fraction out of range can overflow it.
        color[i] = scaled < 0.0 ? 0 : scaled > 255.0 ? 255 : static_cast<int32_t>(scaled);
    }
    // The swatches are painted by the panel's draw callback, so the host is asked to redraw.
    panelRedraw(editor->hostPanel, DR_REFRESH);
}

void addSelectedItems(EditorPanel *editor, Tab *tab) {
    const LWInterfaceInfo *info = freshInterfaceInfo();
    // The selection is an array ended by a null ID; a null array adds nothing.
    for (const LWItemID *selected = selectedItems(info); selected != nullptr && *selected; ++selected) {
        auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
        if (item == nullptr) break;
        item->id = *selected;
        // The tab owns an item only once it is appended, so a refused one is freed here. Items
        // added before the failure stay.
        if (append(tab->items, item) < 0) {
            std::free(item);
            break;
        }
    }
    editor->character->currentItem = -1;
    region(editor, REGION_ITEM_LIST, RM_SET_SELECTION, &editor->character->currentItem);
    resetItemChecks(editor);
    region(editor, REGION_ITEM_SCROLL, RM_REFRESH);
}

void deleteCheckedItems(EditorPanel *editor, Tab *tab) {
    SlotList *checks = itemChecks(editor);
    int32_t j = 0;
    do {
        // Checks and items are removed in step so that index j means the same row in both. After a
        // removal j stays, as the next row has moved into its place: with rows A, B, C and A and C
        // checked, A goes at 0, B is passed at 0, C goes at 1, and B is left.
        if (payloadAt(checks, j) != 0) {
            std::free(payloadAt(tab->items, j));
            removeAt(checks, j);
            removeAt(tab->items, j);
        } else {
            ++j;
        }
    } while (j < tab->items->count);
    editor->character->currentItem = -1;
    region(editor, REGION_ITEM_LIST, RM_SET_SELECTION, &editor->character->currentItem);
    resetItemChecks(editor);
    region(editor, REGION_ITEM_SCROLL, RM_REFRESH);
}

// Selects the unlocked objects without points by sending the host one command for each. If none
// qualifies, no command is sent and the selection stays as it is.
void selectAllNulls() {
    const LWInterfaceInfo *info = freshInterfaceInfo();
    LWCommandFunc *command = commandFunction();
    if (info == nullptr || command == nullptr) return;
    char text[kCommandSize];
    bool first = true;
    for (LWItemID id = firstObject(); id != nullptr; id = nextItem(id)) {
        // An object the host cannot tell about is no null it knows of.
        uint32_t flags = 0;
        int points = 0;
        if (!itemFlags(info, id, &flags) || !pointCount(id, &points)) continue;
        if ((flags & LWITEMF_LOCKED) != 0 || points != 0) continue;
        auto low = static_cast<unsigned>(reinterpret_cast<uintptr_t>(id) & 0xffffffffu);
        // SelectItem starts a new selection and AddToSelection extends it. The flag drops only
        // after a command was sent, so skipped objects at the front do not use up the first one.
        std::snprintf(text, sizeof text, first ? "SelectItem %x" : "AddToSelection %x", low);
        command(text);
        first = false;
    }
}

// Controls are told apart by handle alone; -1 makes onControlEvent ignore a control that is not in
// the panel's table.
int controlIndex(EditorPanel *editor, LWControl *control) {
    for (int i = 0; i < CONTROL_COUNT; ++i)
        if (editor->controls[i] == control) return i;
    return -1;
}

EditorPanel *boundEditor(void *userData) {
    auto *editor = static_cast<EditorPanel *>(userData);
    return editor != nullptr && editor->character != nullptr ? editor : nullptr;
}

} // namespace

void onControlEvent(LWControl *control, void *userData) {
    EditorPanel *editor = boundEditor(userData);
    if (editor == nullptr) return;
    Tab *tab = currentTabOf(editor->character);
    int index = controlIndex(editor, control);
    // A picker loaded without a tab still takes its name and a first tab.
    if (index < 0 || (tab == nullptr && index != CONTROL_CHARACTER_NAME && index != CONTROL_ADD_TAB)) return;
    switch (index) {
    case CONTROL_CHARACTER_NAME: getControlText(control, editor->character->name); break;
    case CONTROL_ADD_TAB: addTab(editor); break;
    case CONTROL_DELETE_TAB: deleteTab(editor); break;
    case CONTROL_TAB_NAME:
        getControlText(control, tab->name);
        // Written back so that the field shows the name as stored; the tab list is then refreshed
        // because its rows are drawn from the same name.
        setControlText(control, tab->name);
        region(editor, REGION_TAB_LIST, RM_REFRESH);
        break;
    case CONTROL_WIDTH:
    case CONTROL_HEIGHT:
    case CONTROL_MARGIN_TOP:
    case CONTROL_LEFT:
    case CONTROL_BUTTON_WIDTH:
    case CONTROL_BUTTON_HEIGHT: editNumber(control, tab, kNumberFields[index - CONTROL_WIDTH]); break;
    case CONTROL_NORMAL_COLOR: editColor(editor, tab->normalColor); break;
    case CONTROL_SELECT_COLOR: editColor(editor, tab->selectColor); break;
    case CONTROL_BUTTON_TEXT: tab->buttonText = getControlInt(control, CTL_VALUE); break;
    case CONTROL_FIT_TEXT_SIZE: tab->fitTextSize = getControlInt(control, CTL_VALUE); break;
    case CONTROL_ADD_SELECT_ITEM: addSelectedItems(editor, tab); break;
    case CONTROL_DELETE_ITEMS: deleteCheckedItems(editor, tab); break;
    case CONTROL_SELECT_ALL_NULL: selectAllNulls(); break;
    case CONTROL_EXPORT: runExportAction(editor->character, editor->hostPanel); break;
    default: break;
    }
}
