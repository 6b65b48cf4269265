// A picker loaded into the instance the open editor shows (as undo and redo
// load one in place): the fields, the lists and the swatches show what was
// loaded, and a picker loaded without a tab still takes its name and a tab
// from Add.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

struct EditorReloadTest : ::testing::Test {
    emu::Session session;
    Character *shown = nullptr;
    Character *source = nullptr;
    LWInstanceFuncs funcs{};

    void SetUp() override {
        hostServices = HostServices{};
        LWMasterHandler master{&funcs, nullptr, 0, nullptr, nullptr};
        ASSERT_EQ(activateMaster(4, emu::globalFunc, &master, nullptr), AFUNC_OK);
        shown = newCharacter();
        source = newCharacter();
        clearTabs(shown);
        clearTabs(source);
    }
    void TearDown() override {
        destroyEditorPanel();
        freeCharacter(shown);
        freeCharacter(source);
        hostServices = HostServices{};
    }

    emu::Control &control(int index) { return *emu::controlFromHandle(editorPanel()->controls[index]); }
    Tab *addTab(Character *character, const char *name, int32_t buttonWidth) {
        Tab *tab = newTab();
        std::strcpy(tab->name, name);
        tab->buttonWidth = buttonWidth;
        append(character->tabs, tab);
        return tab;
    }
    // `source` saved and loaded into `shown` through the instance's load function.
    void loadInPlace() { loadThroughInstance(funcs, shown, source); }
};

TEST_F(EditorReloadTest, TheFieldsShowTheLoadedPicker) {
    addTab(shown, "Before", 20);
    ASSERT_EQ(openEditorPanel(shown), nullptr);
    ASSERT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "Before");
    std::strcpy(source->name, "Loaded");
    addTab(source, "After", 33)->normalColor[0] = 12;
    addTab(source, "Second", 5);
    loadInPlace();
    EXPECT_EQ(emu::shownValue(control(CONTROL_CHARACTER_NAME)), "Loaded");
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "After");
    EXPECT_EQ(emu::shownValue(control(CONTROL_BUTTON_WIDTH)), "33");
    // The controls act on the loaded picker.
    emu::pressControl(control(CONTROL_ADD_TAB));
    EXPECT_EQ(shown->tabs->count, 3);
}

TEST_F(EditorReloadTest, APickerWithoutATabTakesItsNameAndATab) {
    ASSERT_EQ(openEditorPanel(shown), nullptr); // the editor gives it a tab
    std::strcpy(source->name, "Empty");
    loadInPlace();
    ASSERT_EQ(shown->tabs->count, 0);
    std::string reason;
    ASSERT_TRUE(emu::typeIntoControl(control(CONTROL_CHARACTER_NAME), "Named", reason)) << reason;
    EXPECT_STREQ(shown->name, "Named");
    emu::pressControl(control(CONTROL_ADD_TAB));
    ASSERT_EQ(shown->tabs->count, 1);
    EXPECT_EQ(emu::shownValue(control(CONTROL_TAB_NAME)), "New_Tab");
    ASSERT_TRUE(emu::typeIntoControl(control(CONTROL_BUTTON_WIDTH), "40", reason)) << reason;
    EXPECT_EQ(payloadAt(shown->tabs, 0)->buttonWidth, 40);
}

} // namespace
