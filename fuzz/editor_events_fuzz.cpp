// Fuzz target of the editor: builds a picker from the input, binds the
// editor to it and plays the rest of the input as user events (mouse
// anywhere on the panel and beyond it, keys, control edits with arbitrary
// values, colour picker and file requester answers, redraws, scene loads
// replacing the tabs). After every event the lists must still be sound, the
// current tab within the list and one check state per item row;
// AddressSanitizer catches any drawing outside a raster.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_panel.h"
#include "host/host_services.h"
#include "servers/servers.h"
#include "session/session.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"

namespace {

const uint32_t kItemIds[] = {0x10000000, 0x10000001, 0x10000002, 0x10000003, 0x20000000, 0x1000ffff};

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
    FuzzedDataProvider input(data, size);
    session.screen.setTextHeight(input.ConsumeBool() ? 14 : input.ConsumeIntegralInRange<int>(1, 300));

    Character *character = newCharacter();
    clearTabs(character);
    int tabs = input.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < tabs; ++i) append(character->tabs, fuzzedTab(input));
    openEditorPanel(character);
    EditorPanel *editor = editorPanel();
    if (editor == nullptr) fail("no editor panel");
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
    destroyEditorPanel();
    freeCharacter(character);
    std::remove(exportPath.c_str());
    forgetWhatTheSessionRecorded(session);
    return 0;
}
