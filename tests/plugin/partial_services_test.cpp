// The module with a host that withholds a service or offers one with an
// empty slot: every host helper answers nothing, and building the panel and
// "Select All Null" do nothing instead of calling through null.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_panel.h"
#include "host/host_services.h"
#include "host/panel_calls.h"
#include "host/panel_values.h"
#include "host/raster_calls.h"
#include "servers/servers.h"
#include "session/session.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"

namespace {

// One emulated Layout with three objects (a null, a mesh, a locked null),
// whose services a case may withhold or replace by a copy with a slot
// emptied, then hands to the module by activating the master handler.
struct Host {
    emu::Session layout;
    // The five tables below are the copies that own() registers by address. They are members so
    // that they stay in place for as long as the module may call through them.
    LWPanelFuncs panels{};
    LWDrawFuncs drawing{};
    LWItemInfo items{};
    LWObjectInfo objects{};
    LWInterfaceInfo interface {};
    Character *character = newCharacter();

    Host() {
        // hostServices is global, so it is emptied here and again in the destructor; otherwise
        // services acquired in one case would still answer in the next.
        hostServices = HostServices{};
        layout.scene.add({0x10000000, emu::ItemType::Object, "Null", 0, true, 0, 0, 0, 0});
        // Mesh and Locked are the two objects "Select All Null" must pass over: Mesh carries 120
        // where the nulls carry 0, and Locked has LWITEMF_LOCKED set.
        layout.scene.add({0x10000001, emu::ItemType::Object, "Mesh", 0, true, 1, 0, 120, 0});
        layout.scene.add({0x10000002, emu::ItemType::Object, "Locked", 0, true, 2, 0, 0, LWITEMF_LOCKED});
    }
    ~Host() {
        // The panel goes first, while the character it was opened with and the acquired services
        // still exist. Members are destroyed only after this body, so the emulated Layout and the
        // table copies are alive here too.
        destroyEditorPanel();
        freeCharacter(character);
        hostServices = HostServices{};
    }
    // A copied Host would have a registry still pointing at the tables inside the first one.
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // The service of that name replaced by `copy`, a copy of it.
    template <typename T> T &own(const char *name, T &copy) {
        // The name must be on offer and T must be its table type, as the answer is cast and read
        // unchecked. The request comes before the add, which puts the copy in its place. Since the
        // address is registered, a slot emptied through the returned reference afterwards is empty
        // for the module as well.
        copy = *static_cast<const T *>(layout.services.request(name, GFUSE_TRANSIENT));
        layout.services.add(name, &copy);
        return copy;
    }
    LWPanelFuncs &ownPanels() {
        own("LWPanelServices", panels);
        // Copying LWPanelFuncs copies only the pointer to the drawing functions. A second copy is
        // needed so that emptying dispMetrics leaves the emulator's own table whole.
        drawing = *panels.drawFuncs;
        panels.drawFuncs = &drawing;
        return panels;
    }
    // Called after a case's limit, so the module acquires the reduced set of services. Activation
    // has to succeed even then; what is lacking shows only once the panel or a button is used.
    void activate() {
        LWInstanceFuncs funcs{};
        LWMasterHandler master{&funcs, nullptr, 0, nullptr, nullptr};
        ASSERT_EQ(activateMaster(4, emu::globalFunc, &master, nullptr), AFUNC_OK);
    }
};

TEST(PartialServices, ThePanelIsBuiltWholeOrNotAtAll) {
    struct Case {
        const char *what;
        // Runs on a fresh Host before activation. The lambdas capture nothing, so they convert to
        // this plain function pointer.
        void (*limit)(Host &host);
        bool built;
    };
    const Case cases[] = {
        {"every service offered", [](Host &) {}, true},
        {"no panel services", [](Host &h) { h.layout.services.withhold("LWPanelServices"); }, false},
        {"no raster services", [](Host &h) { h.layout.services.withhold("RasterServices"); }, false},
        {"no create", [](Host &h) { h.ownPanels().create = nullptr; }, false},
        {"no addControl", [](Host &h) { h.ownPanels().addControl = nullptr; }, false},
        {"no drawing functions", [](Host &h) { h.ownPanels().drawFuncs = nullptr; }, false},
        {"no dispMetrics", [](Host &h) { h.ownPanels().drawFuncs->dispMetrics = nullptr; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        c.limit(host);
        host.activate();
        // The answer is null whether or not the panel gets built, so it can't tell the cases
        // apart; editorPanel() below does.
        EXPECT_EQ(openEditorPanel(host.character), nullptr);
        EditorPanel *editor = editorPanel();
        EXPECT_EQ(editor != nullptr, c.built);
        // With addControl empty, create still works, so a host panel could exist before the gap is
        // met. Counting the screen's panels catches one that was created and then abandoned.
        EXPECT_EQ(host.layout.screen.panels().size(), c.built ? 1u : 0u) << "nothing left behind";
        if (editor == nullptr) continue;
        EXPECT_EQ(editor->isOpen, 1);
        // The host's own record of the panel is counted, so a single control that failed to be
        // added breaks "built whole".
        EXPECT_EQ(emu::panelFromID(editor->hostPanel)->state.controls.size(), static_cast<size_t>(CONTROL_COUNT));
    }
}

TEST(PartialServices, SelectAllNullSelectsNothingWithoutWhatItNeeds) {
    struct Case {
        const char *what;
        void (*limit)(Host &host);
        // The whole command list is compared, so a stray command fails a case too. IDs are written
        // in hex without a prefix: 0x10000000 gives "SelectItem 10000000".
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"every service offered", [](Host &) {}, {"SelectItem 10000000"}},
        {"no object info",
         [](Host &h) {
             // Both names are withheld so that neither can supply the object info.
             h.layout.services.withhold("LW Object Info 7");
             h.layout.services.withhold("LW Object Info 8");
         },
         {}},
        {"no numPoints", [](Host &h) { h.own("LW Object Info 7", h.objects).numPoints = nullptr; }, {}},
        {"no item info", [](Host &h) { h.layout.services.withhold("LW Item Info 5"); }, {}},
        {"no first", [](Host &h) { h.own("LW Item Info 5", h.items).first = nullptr; }, {}},
        {"no next", [](Host &h) { h.own("LW Item Info 5", h.items).next = nullptr; }, {}},
        {"no interface info", [](Host &h) { h.layout.services.withhold("LW Interface Info 7"); }, {}},
        {"no itemFlags", [](Host &h) { h.own("LW Interface Info 7", h.interface).itemFlags = nullptr; }, {}},
        {"no command interface", [](Host &h) { h.layout.services.withhold("LW Command Interface"); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        c.limit(host);
        host.activate();
        openEditorPanel(host.character);
        // Unlike the cases of the test above, none of these gaps may keep the panel from being
        // built; the button has to exist to be pressed.
        ASSERT_NE(editorPanel(), nullptr);
        emu::pressControl(*emu::controlFromHandle(editorPanel()->controls[CONTROL_SELECT_ALL_NULL]));
        EXPECT_EQ(host.layout.commands, c.commands);
    }
}

TEST(PartialServices, HelpersWithoutAnyServiceAnswerNothing) {
    // No activation follows, so every helper below meets empty services. The item ID belongs to no
    // scene and serves only as a non-null argument.
    hostServices = HostServices{};
    const auto item = reinterpret_cast<LWItemID>(0x10000000u);
    EXPECT_EQ(freshInterfaceInfo(), nullptr);
    EXPECT_EQ(selectedItems(nullptr), nullptr);
    // Outputs start at values a helper would hardly write by accident, so the checks show that a
    // failed call leaves the caller's variable alone rather than zeroing it.
    uint32_t flags = 7;
    EXPECT_FALSE(itemFlags(nullptr, item, &flags));
    EXPECT_EQ(flags, 7u);
    double x = 1, y = 2;
    EXPECT_FALSE(schematicPosition(nullptr, item, &x, &y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(itemName(item), nullptr);
    EXPECT_EQ(firstObject(), nullptr);
    EXPECT_EQ(nextItem(item), nullptr);
    int points = 5;
    EXPECT_FALSE(pointCount(item, &points));
    EXPECT_EQ(points, 5);
    EXPECT_EQ(commandFunction(), nullptr);
    EXPECT_EQ(colorPicker(), nullptr);
    showError("unseen");
    EXPECT_EQ(hostDirectory("Content"), nullptr);
    LWFileReqLocal request{};
    EXPECT_EQ(requestFile(&request), AFUNC_BADGLOBAL);

    EXPECT_EQ(panelCreate("Tessarune 0.50"), nullptr);
    LWPanControlDesc desc{};
    EXPECT_EQ(panelAddControl(nullptr, "ButtonControl", &desc, "Add"), nullptr);
    int width = 454;
    // These calls return nothing to compare; the test is that each comes back without calling
    // through a null service.
    panelSet(nullptr, PAN_W, &width);
    panelOpen(nullptr, PANF_MOUSETRAP);
    panelRedraw(nullptr, DR_REFRESH);
    panelRGBBox(nullptr, 1, 2, 3, 0, 0, 10, 10);
    panelClose(nullptr);
    panelDestroy(nullptr);
    EXPECT_EQ(displayMetrics(), nullptr);
    // The text height falls back to 14 although displayMetrics() is null, so code that sizes rows
    // by it never gets zero; the text width has no such fallback and is 0.
    EXPECT_EQ(displayTextHeight(), 14);
    EXPECT_EQ(textWidth(nullptr, "Hips"), 0);
    EXPECT_FALSE(rasterServicesPresent());
    EXPECT_EQ(rasterCreate(16, 16), nullptr);
    rasterBox(nullptr, 4151, 0, 0, 16, 16);

    EXPECT_EQ(getControlInt(nullptr, CTL_VALUE), 0);
    setControlInt(nullptr, CTL_VALUE, 3);
    // The buffer has the full kNameSize, and its old text must survive a read that finds no
    // control.
    char text[kNameSize] = "kept";
    getControlText(nullptr, text);
    EXPECT_STREQ(text, "kept");
    setControlText(nullptr, text);
}

} // namespace
