// Fuzz target of the editor: builds a picker from the input, binds the
// editor to it and plays the rest of the input as user events (mouse
// anywhere on the panel and beyond it, keys, control edits with arbitrary
// values, colour picker and file requester answers, redraws, scene loads
// replacing the tabs). After every event the lists must still be sound, the
// current tab within the list and one check state per item row;
// AddressSanitizer catches any drawing outside a raster.
//
// Building the panel costs an input about as much as its events, so the
// editor an input leaves behind is put back into the state buildEditorPanel
// leaves it in and bound to the next input's picker (a text height other
// than the one it was built for builds it anew). Every kCheckResetEvery-th
// input, the first included, ends by comparing such a reset editor with a
// freshly built one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "editor/editor_panel.h"
#include "host/host_services.h"
#include "host/panel_calls.h"
#include "servers/servers.h"
#include "session/session.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"
#include "ui/raster_services.h"

namespace {

const uint32_t kItemIds[] = {0x10000000, 0x10000001, 0x10000002, 0x10000003, 0x20000000, 0x1000ffff};
constexpr long kCheckResetEvery = 128;

emu::Session &fuzzSession() {
    static emu::Session *session = [] {
        auto *made = new emu::Session;
        made->scene.add({0x10000000, emu::ItemType::Object, "Hips", 0, true, 0, 0, 0, 0});
        made->scene.add({0x10000001, emu::ItemType::Object, "Hand & <L>", 0, true, 3, -1, 0, 0});
        made->scene.add({0x10000002, emu::ItemType::Object, "Body", 0, true, 1, 2, 5210, 0});
        made->scene.add({0x10000003, emu::ItemType::Object, "Locked", 0, false, 0, 0, 0, LWITEMF_LOCKED});
        made->scene.add({0x20000000, emu::ItemType::Light, "Light", 0, false, 0, 0, -1, 0});
        made->contentDirectory = std::filesystem::temp_directory_path().string();
        LWInstanceFuncs funcs{};
        LWMasterHandler master{&funcs, nullptr, 0, nullptr, nullptr};
        activateMaster(4, emu::globalFunc, &master, nullptr);
        return made;
    }();
    return *session;
}

// The commands, messages, log and service requests an input left behind.
// Forgotten as the input ends too: an input that ends with more allocations
// than frees is run again under the leak checker.
void forgetWhatTheSessionRecorded(emu::Session &session) {
    session.commands.clear();
    session.messages.clear();
    session.log.clear();
    session.services.clearRequests();
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "editor fuzz: %s\n", what);
    std::abort();
}

// Count, links from `head` and slots in use agree.
void checkList(const SlotList *list) {
    if (list == nullptr) fail("missing list");
    int32_t inUse = 0;
    for (int32_t i = 0; i < list->capacity; ++i) inUse += list->slots[i].inUse != 0 ? 1 : 0;
    if (inUse != list->count) fail("slots in use differ from count");
    int32_t slot = list->count > 0 ? list->head : -1, previous = -1, visited = 0;
    while (slot != -1) {
        if (slot < 0 || slot >= list->capacity || list->slots[slot].inUse == 0) fail("link to a free slot");
        if (list->slots[slot].prev != previous) fail("broken prev link");
        if (++visited > list->count) fail("cycle in the links");
        previous = slot;
        slot = list->slots[slot].next;
    }
    if (visited != list->count) fail("links visit fewer elements than count");
}

void checkPicker(const Character *character) {
    checkList(character->tabs);
    for (const Tab *tab : payloads(character->tabs)) checkList(tab->items);
    if (character->tabs->count > 0 && (character->currentTab < 0 || character->currentTab >= character->tabs->count))
        fail("current tab outside the tab list");
}

Tab *fuzzedTab(FuzzedDataProvider &input) {
    Tab *tab = newTab();
    std::string name = input.ConsumeRandomLengthString(300);
    std::snprintf(tab->name, sizeof tab->name, "%s", name.c_str());
    tab->width = input.ConsumeIntegral<int32_t>();
    tab->height = input.ConsumeIntegralInRange<int32_t>(-5, 2000);
    tab->left = input.ConsumeIntegralInRange<int32_t>(-100, 100);
    tab->buttonText = input.ConsumeIntegralInRange<int32_t>(0, 2);
    tab->fitTextSize = input.ConsumeIntegralInRange<int32_t>(0, 2);
    int items = input.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < items; ++i) {
        auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
        item->id = emu::toItemID(kItemIds[input.ConsumeIntegralInRange<size_t>(0, std::size(kItemIds) - 1)]);
        append(tab->items, item);
    }
    return tab;
}

// The picker an input starts with; the same bytes make an equal picker.
Character *fuzzedCharacter(FuzzedDataProvider &input) {
    Character *character = newCharacter();
    clearTabs(character);
    int tabs = input.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < tabs; ++i) append(character->tabs, fuzzedTab(input));
    return character;
}

int textHeightOf(FuzzedDataProvider &input) {
    return input.ConsumeBool() ? 14 : input.ConsumeIntegralInRange<int>(1, 300);
}

// The editor an earlier input left, as buildEditorPanel leaves a new one once
// it has made the host panel, the controls and the region rasters: what
// follows those in buildEditorPanel is done again here, through the same
// calls. The host panel keeps what events cannot change (its settings,
// callbacks and the controls' places); the controls' values, the rasters and
// the framebuffer are all written over when the editor is bound and opened.
void resetEditor(EditorPanel &editor, Character *character) {
    const RowList tabs = editor.tabList;
    const CheckList items = editor.itemList;
    destroyCheckList(&editor.itemList);
    wireEditorRegions(editor.regionSet, displayMetrics()->textHeight, &editor.tabList, &editor.tabScroll,
                      &editor.itemList, &editor.itemScroll);
    // The callbacks configureTabList and configureItemList give the lists.
    editor.tabList.getCount = tabs.getCount;
    editor.tabList.getText = tabs.getText;
    editor.tabList.drawHeader = tabs.drawHeader;
    editor.tabList.onSelect = tabs.onSelect;
    editor.tabList.onMove = tabs.onMove;
    editor.tabList.userData = tabs.userData;
    editor.itemList.getCount = items.getCount;
    editor.itemList.getCellText = items.getCellText;
    editor.itemList.drawHeader = items.drawHeader;
    editor.itemList.drawCell = items.drawCell;
    editor.itemList.onCellClick = items.onCellClick;
    editor.itemList.userData = items.userData;
    // As buildRegionSet leaves the set.
    RegionSet &set = *editor.regionSet;
    for (int i = 0; i < set.count; ++i) set.regions[i].dirty = editorRegionTable[i].dirty;
    set.active = -1;
    set.pressCount = 0;
    set.captured = ModifierKeys{};
    set.live = ModifierKeys{};
    editor.isOpen = 0;
    editor.character = character;
    editor.checkAllToggle = 0;
    startRegionSet(&set);
}

// The editor bound to `character` and open, as the options of a new instance
// open it: reset when one for this text height exists, built otherwise.
EditorPanel &openEditorFor(Character *character, int textHeight) {
    static int builtFor = 0;
    if (editorPanel() != nullptr && builtFor != textHeight) destroyEditorPanel();
    if (EditorPanel *editor = editorPanel()) resetEditor(*editor, character);
    builtFor = textHeight;
    openEditorPanel(character);
    EditorPanel *editor = editorPanel();
    if (editor == nullptr) fail("no editor panel");
    return *editor;
}

// Closed and bound to no picker until the next input resets it.
void putEditorAside(EditorPanel &editor) {
    emu::Panel *panel = emu::panelFromID(editor.hostPanel);
    if (panel != nullptr && panel->state.isOpen) emu::closePanel(*panel);
    editor.character = nullptr;
}

// Everything of an open editor that the events and the checks can observe,
// as bytes: the widgets, the regions and the check states, the host panel
// with its controls, framebuffer and rasters, and the picker's editor state.
// Addresses are left out, as two editors differ in them.
class EditorState {
  public:
    EditorState(const EditorPanel &editor, const Character &character) {
        bytes_.reserve(kReserved);
        add(editor.isOpen, editor.checkAllToggle, character.currentTab, character.currentItem, character.tabs->count);
        const RowList &tabs = editor.tabList;
        list(tabs);
        add(tabs.iconColumns, tabs.dragRow, tabs.isChecked, tabs.getText, tabs.drawHeader, tabs.drawRow, tabs.onSelect,
            tabs.onIconClick, tabs.onMove, tabs.userData == &editor);
        const CheckList &items = editor.itemList;
        list(items);
        add(items.columnCount, items.getCellText, items.drawHeader, items.drawCell, items.onCellClick,
            items.userData == &editor);
        for (int c = 0; c < items.columnCount; ++c) add(items.columnWidths[c]);
        checks(items.checks);
        scrollBar(editor.tabScroll, editor);
        scrollBar(editor.itemScroll, editor);
        const RegionSet &set = *editor.regionSet;
        add(set.count, set.active, set.pressCount, set.captured.ctrl, set.captured.alt, set.captured.shift,
            set.live.ctrl, set.live.alt, set.live.shift);
        for (int i = 0; i < set.count; ++i) {
            const Region &region = set.regions[i];
            add(region.id, region.x, region.y, region.width, region.height, region.dirty, region.messageHandler,
                region.mouseHandler, region.drawHandler, region.destroyHandler);
            raster(emu::rasterFromID(set.rasters[i]));
        }
        raster(emu::rasterFromID(items.rowRaster));
        panel(*emu::panelFromID(editor.hostPanel), editor);
    }
    bool operator==(const EditorState &) const = default;

  private:
    template <typename... T> void add(const T &...values) { (value(values), ...); }
    template <typename T> void value(const T &v) {
        static_assert(std::is_arithmetic_v<T> || std::is_function_v<std::remove_pointer_t<T>>);
        const auto *first = reinterpret_cast<const uint8_t *>(&v);
        bytes_.insert(bytes_.end(), first, first + sizeof v);
    }
    void value(const std::string &text) {
        add(text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    void list(const ListView &list) {
        add(list.textHeight, list.rowHeight, list.visibleRows, list.getCount, list.count, list.top, list.selection);
    }
    void checks(const SlotList *checks) {
        add(checks != nullptr);
        if (checks == nullptr) return;
        add(checks->count, checks->head, checks->capacity, checks->growth);
        for (int32_t i = 0; i < checks->capacity; ++i) {
            const Slot &slot = checks->slots[i];
            add(slot.inUse);
            if (slot.inUse != 0) add(slot.payload, slot.prev, slot.next);
        }
    }
    void scrollBar(const ScrollBar &bar, const EditorPanel &editor) {
        add(bar.width, bar.trackLength, bar.thumbPos, bar.thumbSize, bar.count, bar.visibleRows, bar.top, bar.dragMode,
            bar.grabOffset, bar.list - editor.regionSet->regions);
    }
    void raster(const emu::Raster *raster) {
        add(raster != nullptr);
        if (raster == nullptr) return;
        add(raster->width(), raster->height());
        const size_t size = static_cast<size_t>(raster->width()) * static_cast<size_t>(raster->height()) * 4;
        bytes_.insert(bytes_.end(), raster->rgba(), raster->rgba() + size);
        for (const emu::TextRun &run : raster->texts())
            add(run.text, run.x, run.y, run.colour.r, run.colour.g, run.colour.b);
    }
    void panel(const emu::Panel &panel, const EditorPanel &editor) {
        const emu::PanelState &state = panel.state;
        add(panel.title, state.x, state.y, state.isOpen, state.buttonHeld, state.userData == &editor,
            state.callbacks.draw, state.callbacks.activate, state.callbacks.open, state.callbacks.close,
            state.callbacks.keyDown, state.callbacks.keyUp, state.callbacks.mouseButton, state.callbacks.mouseMove,
            state.controls.size());
        for (const auto &control : state.controls)
            add(static_cast<int>(control->kind), control->desc.type, control->desc.width, control->desc.height,
                control->label, control->x, control->y, control->labelWidth, control->hotW, control->hotH,
                control->height, control->text, control->number, control->event, control->userData == &editor);
        raster(&panel.framebuffer);
    }

    // The framebuffer, the region rasters and the row raster, with room for the rest.
    static constexpr size_t kReserved = 2u << 20;
    std::vector<uint8_t> bytes_;
};

// The editor this input leaves, reset and bound to the input's picker as the
// next input would find it, against one built anew for the same picker.
void checkResetAgainstFreshBuild(const uint8_t *data, size_t size) {
    auto pickerOfInput = [&] {
        FuzzedDataProvider input(data, size);
        int textHeight = textHeightOf(input);
        return std::pair{fuzzedCharacter(input), textHeight};
    };
    auto [reused, textHeight] = pickerOfInput();
    EditorState afterReset(openEditorFor(reused, textHeight), *reused);
    destroyEditorPanel();
    Character *fresh = pickerOfInput().first;
    EditorState afterBuild(openEditorFor(fresh, textHeight), *fresh);
    if (!(afterReset == afterBuild)) fail("a reset editor differs from a freshly built one");
    putEditorAside(*editorPanel());
    freeCharacter(reused);
    freeCharacter(fresh);
}

void controlEvent(FuzzedDataProvider &input, emu::Panel &panel) {
    auto &controls = panel.state.controls;
    if (controls.empty()) return;
    emu::Control &control = *controls[input.ConsumeIntegralInRange<size_t>(0, controls.size() - 1)];
    std::string error;
    switch (control.kind) {
    case emu::ControlKind::Edit: emu::typeIntoControl(control, input.ConsumeRandomLengthString(300), error); break;
    case emu::ControlKind::Number:
        emu::typeIntoControl(control, std::to_string(input.ConsumeIntegral<int32_t>()), error);
        break;
    case emu::ControlKind::Bool: emu::toggleControl(control); break;
    default: emu::pressControl(control); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    emu::Session &session = fuzzSession();
    forgetWhatTheSessionRecorded(session);
    // The selection is the scene's, not the editor's: an input starts with none.
    session.scene.selection.clear();
    FuzzedDataProvider input(data, size);
    const int textHeight = textHeightOf(input);
    session.screen.setTextHeight(textHeight);

    Character *character = fuzzedCharacter(input);
    EditorPanel *editor = &openEditorFor(character, textHeight);
    emu::Panel &panel = *emu::panelFromID(editor->hostPanel);
    std::string exportPath = (std::filesystem::temp_directory_path() / "tessarune-fuzz-export.xml").string();

    float colour[3] = {0, 0, 0};
    bool acceptColour = false;
    session.answerColorPick = [&](LWColorPickLocal &request) {
        request.red = colour[0];
        request.green = colour[1];
        request.blue = colour[2];
        return acceptColour;
    };
    bool answerFile = false;
    session.answerFileRequest = [&](LWFileReqLocal &request) {
        if (!answerFile) return false;
        std::snprintf(request.fullName, static_cast<size_t>(request.bufLen), "%s", exportPath.c_str());
        return true;
    };

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 10)) {
        case 0:
        case 1:
        case 2: {
            int x = input.ConsumeIntegralInRange<int>(-60, 520), y = input.ConsumeIntegralInRange<int>(-60, 600);
            int kind = input.ConsumeIntegralInRange<int>(0, 2);
            if (kind == 2)
                emu::mouseMove(panel, x, y);
            else
                emu::mouseButton(panel, kind == 0, x, y);
            break;
        }
        case 3: {
            const uint32_t keys[] = {LWK_CTRL, LWK_ALT, LWK_SHIFT, 'a', 0x10000u | LWK_CTRL};
            emu::keyEvent(panel, input.ConsumeBool(), keys[input.ConsumeIntegralInRange<size_t>(0, 4)]);
            break;
        }
        case 4:
        case 5:
        case 6: controlEvent(input, panel); break;
        case 7:
            acceptColour = input.ConsumeBool();
            for (float &component : colour) component = input.ConsumeFloatingPoint<float>();
            answerFile = input.ConsumeBool();
            break;
        case 8: {
            session.scene.selection.clear();
            int selected = input.ConsumeIntegralInRange<int>(0, 4);
            for (int i = 0; i < selected; ++i) session.scene.addToSelection(kItemIds[i]);
            break;
        }
        case 9:
            if (panel.state.isOpen)
                emu::closePanel(panel);
            else
                openEditorPanel(character);
            break;
        case 10:
            // A scene load replaces the tabs while the editor shows them; the
            // host then redraws the panel.
            clearTabs(character);
            for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) append(character->tabs, fuzzedTab(input));
            editorPickerLoaded(character); // as the instance's load function does
            emu::drawPanel(panel, DR_REFRESH);
            break;
        }
        checkPicker(character);
        checkList(editor->itemList.checks);
        const Tab *shown = currentTabOf(character);
        if (editor->itemList.checks->count != (shown != nullptr ? shown->items->count : 0))
            fail("check states out of step with the rows they stand for");
    }
    putEditorAside(*editor);
    freeCharacter(character);
    std::remove(exportPath.c_str());
    static long inputs = 0;
    if (inputs++ % kCheckResetEvery == 0) checkResetAgainstFreshBuild(data, size);
    forgetWhatTheSessionRecorded(session);
    return 0;
}
