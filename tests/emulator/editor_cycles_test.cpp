// Many editing sessions in a row through the loaded module: every one adds
// an instance, opens the editor, edits, closes it and removes the instance.
// LeakSanitizer fails the run if any cycle leaves memory behind.
#include <gtest/gtest.h>

#include "module_fixture.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"

namespace {

using EditorCycles = ModuleFixture;

emu::Control *controlLabelled(emu::Panel &panel, const std::string &label, int occurrence = 0) {
    for (const auto &control : panel.state.controls)
        if (control->label == label && occurrence-- == 0) return control.get();
    return nullptr;
}

TEST_F(EditorCycles, TenThousandSessionsLeaveNothingBehind) {
    session.scene.add({0x10000000, emu::ItemType::Object, "Hips", 0, true, 0, 0, 0, 0});
    session.scene.add({0x10000001, emu::ItemType::Object, "Hand", 0, true, 2, 1, 0, 0});
    session.scene.select(0x10000000);
    session.scene.addToSelection(0x10000001);
    constexpr int kCycles = 10000;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        emu::MasterInstance *master = addMaster();
        ASSERT_NE(master, nullptr);
        session.openOptions(master);
        ASSERT_EQ(session.screen.panels().size(), 1u) << "cycle " << cycle;
        emu::Panel &panel = *session.screen.panels().front();
        ASSERT_TRUE(panel.state.isOpen);
        emu::pressControl(*controlLabelled(panel, "Add"));
        emu::pressControl(*controlLabelled(panel, "Add Select Item"));
        std::string error;
        ASSERT_TRUE(emu::typeIntoControl(*controlLabelled(panel, "Tab Name"), "Cycle", error)) << error;
        emu::mouseButton(panel, true, 20, 64 + 18 + 3); // the first tab
        emu::mouseButton(panel, false, 20, 64 + 18 + 3);
        emu::pressControl(*controlLabelled(panel, "Delete", 0));
        emu::closePanel(panel);
        session.removeMaster(master);
        ASSERT_TRUE(session.screen.panels().empty()) << "cycle " << cycle;
    }
}

} // namespace
