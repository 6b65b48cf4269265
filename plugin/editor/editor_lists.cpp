// The hooks through which the tab list and the item list read the model and
// report presses and drags. Without a panel or a bound Character every hook
// that reads or changes the model does nothing and answers 0 or an empty
// text; the tab list's header title needs neither and is drawn all the same.
#include <cstring>

#include "editor/editor_actions.h"
#include "host/host_services.h"
#include "host/raster_calls.h"
#include "widgets/pixel_icons.h"

namespace {

constexpr int kHeaderTextColor = 4140;
constexpr int kCheckBoxFaceColor = 4151;
constexpr int kCheckMarkColor = 4139;
constexpr int kCheckBoxWidth = 20; // presses left of this in the header hit the check box

// The last row text handed to the tab list; valid until the next call.
char rowText[kNameSize];

EditorPanel *boundEditor(void *userData) {
    auto *editor = static_cast<EditorPanel *>(userData);
    return editor != nullptr && editor->character != nullptr ? editor : nullptr;
}

} // namespace

int tabCount(void *userData) {
    EditorPanel *editor = boundEditor(userData);
    return editor != nullptr ? editor->character->tabs->count : 0;
}

const char *tabRowText(void *userData, int row) {
    rowText[0] = '\0';
    EditorPanel *editor = boundEditor(userData);
    if (editor == nullptr) return rowText;
    Tab *tab = payloadAt(editor->character->tabs, row);
    // One blank before the name; a name of the full 259 characters loses its last one.
    rowText[0] = ' ';
    size_t length = tab != nullptr ? strnlen(tab->name, kNameSize - 2) : 0;
    if (length > 0) std::memcpy(rowText + 1, tab->name, length);
    rowText[1 + length] = '\0';
    return rowText;
}

int drawTabListHeader(void *, int, int, int, int, LWRasterID raster) {
    rasterText(raster, "Tab List", kHeaderTextColor, 4, 2);
    return 0;
}

int tabSelected(void *userData, int row, int) {
    EditorPanel *editor = boundEditor(userData);
    if (editor == nullptr || row < 0 || row >= editor->character->tabs->count) return 0;
    Character *character = editor->character;
    character->currentTab = row;
    character->currentItem = -1;
    editor->checkAllToggle = 0;
    int top = 0;
    sendRegionMessage(editor->regionSet, REGION_ITEM_LIST, RM_SET_TOP, &top);
    sendRegionMessage(editor->regionSet, REGION_ITEM_LIST, RM_SET_SELECTION, &character->currentItem);
    resetItemChecks(editor);
    sendRegionMessage(editor->regionSet, REGION_ITEM_SCROLL, RM_REFRESH, nullptr);
    refreshEditorPanel(editor);
    return 0;
}

int tabMoved(void *userData, int fromRow, int toRow) {
    EditorPanel *editor = boundEditor(userData);
    if (editor == nullptr) return 0;
    // The list's row count may be older than the tab list (a scene load in
    // between): a row that is no longer there is no target.
    if (toRow < 0 || toRow >= editor->character->tabs->count) return 0;
    // A drag begun on the header while no row was selected has no source row:
    // it moves nothing, instead of taking the last tab for it. The list now
    // highlights the row under the pointer and drags it from here on, so that
    // row becomes the current tab.
    const Tab *shown = currentTabOf(editor->character);
    if (fromRow >= 0) swapPayloads(editor->character->tabs, fromRow, toRow);
    editor->character->currentTab = toRow;
    if (currentTabOf(editor->character) != shown) resetItemChecks(editor);
    refreshEditorPanel(editor);
    return 1;
}

int itemCount(void *userData) {
    EditorPanel *editor = boundEditor(userData);
    Tab *tab = editor != nullptr ? currentTabOf(editor->character) : nullptr;
    return tab != nullptr ? tab->items->count : 0;
}

const char *itemCellText(void *userData, int row, int column) {
    EditorPanel *editor = boundEditor(userData);
    Tab *tab = editor != nullptr ? currentTabOf(editor->character) : nullptr;
    TabItem *item = tab != nullptr ? payloadAt(tab->items, row) : nullptr;
    if (item == nullptr || column != 0) return "";
    const char *name = itemName(item->id);
    return name != nullptr ? name : "";
}

int drawItemListHeader(void *userData, int, int, int, int, int column, LWRasterID raster) {
    EditorPanel *editor = boundEditor(userData);
    if (editor == nullptr || column != 0) return 0;
    rasterBorder(raster, 1, 2, 1, 15, 15);
    rasterBox(raster, kCheckBoxFaceColor, 4, 3, 11, 11);
    rasterText(raster, "Item", kHeaderTextColor, 22, 2);
    if (editor->checkAllToggle == 1) drawPixelIcon(raster, 2, 2, ICON_CHECK, kCheckMarkColor);
    return 0;
}

int drawItemCell(void *, int, int, int, int, int, int, LWRasterID) { return 0; }

int itemListClicked(void *userData, int row, int column, int x, int, int, int, SlotList *checks) {
    EditorPanel *editor = boundEditor(userData);
    if (editor == nullptr || checks == nullptr || checks->count == 0) return 0;
    int result = 0;
    if (row == -1) {
        if (column == 0 && x < kCheckBoxWidth) {
            editor->checkAllToggle = 1 - editor->checkAllToggle;
            fillPayloads(checks, static_cast<uintptr_t>(editor->checkAllToggle));
        }
        result = 1;
    }
    redrawRegions(editor->regionSet, 1);
    return result;
}
