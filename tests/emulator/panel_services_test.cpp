// The emulator's panel services driven by a small client that uses them the
// way a module does: controls and their geometry, values, the callbacks of
// opening, drawing and closing, user input, clipping and stale handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader/module_loader.h"
#include "session/session.h"
#include "ui/font.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace {

// What the client saw, in order.
std::vector<std::string> seen;

void onDraw(LWPanelID, void *data, int mode) { seen.push_back("draw " + std::to_string(mode) + (data ? " data" : "")); }
void onOpen(LWPanelID, void *) { seen.push_back("open"); }
void onClose(LWPanelID, void *) { seen.push_back("close"); }
void onActivate(LWPanelID, void *) { seen.push_back("activate"); }
void onKeyDown(LWPanelID, void *, uint32_t code) { seen.push_back("key down " + std::to_string(code)); }
void onKeyUp(LWPanelID, void *, uint32_t code) { seen.push_back("key up " + std::to_string(code)); }
void onButton(LWPanelID, void *, int q, int x, int y) {
    seen.push_back("button " + std::to_string(q) + " " + std::to_string(x) + " " + std::to_string(y));
}
void onMove(LWPanelID, void *, int q, int x, int y) {
    seen.push_back("move " + std::to_string(q) + " " + std::to_string(x) + " " + std::to_string(y));
}

struct EventProbe {
    int calls = 0;
    LWControl *control = nullptr;
    int valueAtCall = -1;
};

void onEvent(LWControl *control, void *data) {
    auto *probe = static_cast<EventProbe *>(data);
    ++probe->calls;
    probe->control = control;
    LWValue value{};
    value.intv = LWValInt{LWT_INTEGER, 0, nullptr};
    control->get(control, CTL_VALUE, &value);
    probe->valueAtCall = value.intv.value;
}

struct PanelServicesTest : ::testing::Test {
    emu::Session session;
    LWPanelFuncs &panels = emu::panelFuncs();
    LWPanelID panel = nullptr;
    int userData = 0;

    void SetUp() override {
        seen.clear();
        panel = panels.create("Test Panel", &panels);
        ASSERT_NE(panel, nullptr);
    }

    LWControl *add(const char *type, LWPanControlDesc desc, const char *label) {
        return panels.addControl(panel, type, &desc, label);
    }
    int getInt(LWControl *control, int tag) {
        LWValue value{};
        value.intv = LWValInt{LWT_INTEGER, 0, nullptr};
        control->get(control, tag, &value);
        return value.intv.value;
    }
    void setInt(LWControl *control, int tag, int v) {
        LWValue value{};
        value.intv = LWValInt{LWT_INTEGER, v, nullptr};
        control->set(control, tag, &value);
    }
    void setPointer(LWControl *control, int tag, void *p) {
        LWValue value{};
        value.intv = LWValInt{LWT_INTEGER, 0, p};
        control->set(control, tag, &value);
    }
    // The module's placeControl: the active part begins at x.
    void place(LWControl *control, int x, int y) {
        setInt(control, CTL_X, x + getInt(control, CTL_HOTW) - getInt(control, CTL_W));
        setInt(control, CTL_Y, y);
    }
    void setCallbacks() {
        panels.set(panel, PAN_USERDATA, &userData);
        panels.set(panel, PAN_USERDRAW, reinterpret_cast<void *>(onDraw));
        panels.set(panel, PAN_USEROPEN, reinterpret_cast<void *>(onOpen));
        panels.set(panel, PAN_USERCLOSE, reinterpret_cast<void *>(onClose));
        panels.set(panel, PAN_USERACTIVATE, reinterpret_cast<void *>(onActivate));
        panels.set(panel, PAN_USERKEYS, reinterpret_cast<void *>(onKeyDown));
        panels.set(panel, PAN_USERKEYUPS, reinterpret_cast<void *>(onKeyUp));
        panels.set(panel, PAN_MOUSEBUTTON, reinterpret_cast<void *>(onButton));
        panels.set(panel, PAN_MOUSEMOVE, reinterpret_cast<void *>(onMove));
    }
    emu::Panel &surface() { return *emu::panelFromID(panel); }
    emu::Control &control(LWControl *handle) { return *emu::controlFromHandle(handle); }
};

TEST_F(PanelServicesTest, GeometryPutsTheLabelBeforeTheActivePart) {
    const int textHeight = session.screen.display().textHeight;
    struct Case {
        const char *type;
        LWPanControlDesc desc;
        const char *label;
        int hotW, hotH; // -1: not fixed by the description
    } cases[] = {
        {"EditControl", {LWT_STRING, 40, 0}, "Character Name", -1, -1},
        {"NumControl", {LWT_INTEGER, 0, 0}, "Margin Top", -1, -1},
        {"BoolControl", {LWT_BOOLEAN, 0, 0}, "Fit Text Size", -1, -1},
        {"AreaControl", {LWT_AREA, 20, 20}, "Normal Color", 20, 20},
        {"ButtonControl", {LWT_AREA, 96, 0}, "Add Select Item", 96, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LWControl *handle = add(c.type, c.desc, c.label);
        ASSERT_NE(handle, nullptr);
        place(handle, 232, 86);
        int x = getInt(handle, CTL_X), w = getInt(handle, CTL_W), hotX = getInt(handle, CTL_HOTX);
        int hotW = getInt(handle, CTL_HOTW), hotH = getInt(handle, CTL_HOTH), hotY = getInt(handle, CTL_HOTY);
        EXPECT_EQ(hotX, 232); // placeControl lines active parts up
        EXPECT_EQ(x + w, hotX + hotW);
        EXPECT_GE(hotY, 86);
        EXPECT_LE(hotY + hotH, 86 + getInt(handle, CTL_H));
        if (c.hotW >= 0) {
            EXPECT_EQ(hotW, c.hotW);
        }
        if (c.hotH >= 0) {
            EXPECT_EQ(hotH, c.hotH);
        }
        if (std::strcmp(c.type, "ButtonControl") == 0) {
            EXPECT_EQ(w, hotW) << "a button carries its label inside";
            EXPECT_EQ(hotH, textHeight + 6);
        } else {
            EXPECT_GT(hotX - x, session.screen.font().textWidth(c.label)) << "the label ends before the active part";
        }
    }
    // A wider edit field for more characters; number fields share one width.
    LWControl *narrow = add("EditControl", {LWT_STRING, 10, 0}, "A");
    LWControl *wide = add("EditControl", {LWT_STRING, 35, 0}, "A");
    EXPECT_LT(getInt(narrow, CTL_HOTW), getInt(wide, CTL_HOTW));
}

TEST_F(PanelServicesTest, UnknownControlTypesAndMissingDescriptionsGiveNoControl) {
    EXPECT_EQ(add("SliderControl", {LWT_INTEGER, 0, 0}, "X"), nullptr);
    EXPECT_EQ(panels.addControl(panel, "EditControl", nullptr, "X"), nullptr);
    EXPECT_EQ(panels.addControl(nullptr, "EditControl", nullptr, "X"), nullptr);
    EXPECT_EQ(panels.nextControl(panel, nullptr), nullptr);
}

TEST_F(PanelServicesTest, TextValuesCopyWithinTheCallersBuffer) {
    LWControl *field = add("EditControl", {LWT_STRING, 20, 0}, "Name");
    char source[8] = {'B', 'o', 'd', 'y', 'X', 'Y', 'Z', 'W'}; // no terminator within bufLen 6
    LWValue value{};
    value.str = LWValString{LWT_STRING, source, 6};
    field->set(field, CTL_VALUE, &value);
    EXPECT_EQ(control(field).text, "BodyXY");

    struct Case {
        int bufLen;
        const char *expected;
    } cases[] = {{260, "BodyXY"}, {7, "BodyXY"}, {4, "Bod"}, {1, ""}};
    for (const Case &c : cases) {
        char out[261];
        std::memset(out, '#', sizeof out);
        value.str = LWValString{LWT_STRING, out, c.bufLen};
        field->get(field, CTL_VALUE, &value);
        EXPECT_STREQ(out, c.expected) << "bufLen " << c.bufLen;
        EXPECT_EQ(out[c.bufLen], '#') << "nothing written past bufLen " << c.bufLen;
    }
    // An integer record does not reach a text field.
    setInt(field, CTL_VALUE, 5);
    EXPECT_EQ(control(field).text, "BodyXY");
}

TEST_F(PanelServicesTest, NumberBoolAndButtonValues) {
    LWControl *number = add("NumControl", {LWT_INTEGER, 0, 0}, "Width");
    LWControl *check = add("BoolControl", {LWT_BOOLEAN, 0, 0}, "Button Text");
    LWControl *button = add("ButtonControl", {LWT_AREA, 48, 0}, "Add");
    setInt(number, CTL_VALUE, -3);
    EXPECT_EQ(getInt(number, CTL_VALUE), -3);
    setInt(check, CTL_VALUE, 7);
    EXPECT_EQ(getInt(check, CTL_VALUE), 1);
    setInt(check, CTL_VALUE, 0);
    EXPECT_EQ(getInt(check, CTL_VALUE), 0);
    setInt(button, CTL_VALUE, 9);
    EXPECT_EQ(getInt(button, CTL_VALUE), 0);
    EXPECT_EQ(panels.nextControl(panel, nullptr), number);
    EXPECT_EQ(panels.nextControl(panel, number), check);
    EXPECT_EQ(panels.nextControl(panel, button), nullptr);
}

TEST_F(PanelServicesTest, OpenReportsOpenDrawsAndActivatesCloseReportsClose) {
    setCallbacks();
    EXPECT_EQ(panels.open(panel, PANF_MOUSETRAP), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "draw 3 data", "activate"}));
    EXPECT_TRUE(surface().state.isOpen);
    seen.clear();
    panels.open(panel, PANF_MOUSETRAP); // already shown: nothing
    EXPECT_TRUE(seen.empty());
    panels.close(panel);
    panels.close(panel);
    EXPECT_EQ(seen, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(surface().state.isOpen);
}

TEST_F(PanelServicesTest, SettingsReadBackAndSizeTheFramebuffer) {
    setCallbacks();
    int x = -12, y = 30, w = 454, h = 540;
    panels.set(panel, PAN_X, &x);
    panels.set(panel, PAN_Y, &y);
    panels.set(panel, PAN_W, &w);
    panels.set(panel, PAN_H, &h);
    int back = 0;
    panels.get(panel, PAN_X, &back);
    EXPECT_EQ(back, -12);
    panels.get(panel, PAN_H, &back);
    EXPECT_EQ(back, 540);
    EXPECT_EQ(surface().framebuffer.width(), 454);
    EXPECT_EQ(surface().framebuffer.height(), 540);
    void *pointer = nullptr;
    panels.get(panel, PAN_USERDATA, &pointer);
    EXPECT_EQ(pointer, &userData);
    panels.get(panel, PAN_USERDRAW, &pointer);
    EXPECT_EQ(pointer, reinterpret_cast<void *>(onDraw));
    int huge = emu::kMaxPanelSide + 1;
    panels.set(panel, PAN_W, &huge);
    EXPECT_EQ(surface().framebuffer.width(), 454);
}

TEST_F(PanelServicesTest, DrawModes) {
    setCallbacks();
    LWControl *field = add("EditControl", {LWT_STRING, 10, 0}, "Name");
    place(field, 100, 10);
    panels.open(panel, PANF_MOUSETRAP);
    const emu::Rgb background = emu::panelBackground(), red{255, 0, 0};
    LWDrawFuncs *draw = panels.drawFuncs;
    auto paintMark = [&] { draw->drawRGBBox(panel, 255, 0, 0, 300, 300, 10, 10); };
    struct Case {
        int mode;
        bool markKept;
        bool fieldDrawn;
    } cases[] = {{DR_RENDER, true, true}, {DR_GHOST, true, true}, {DR_ERASE, false, false}, {DR_REFRESH, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        paintMark();
        emu::Raster &fb = surface().framebuffer;
        fb.fillBox(0, 0, 454, 60, background);
        seen.clear();
        panels.draw(panel, c.mode);
        EXPECT_EQ(seen, (std::vector<std::string>{"draw " + std::to_string(c.mode) + " data"}));
        EXPECT_EQ(fb.pixel(305, 305) == red, c.markKept);
        int hotX = getInt(field, CTL_HOTX), hotY = getInt(field, CTL_HOTY);
        EXPECT_EQ(fb.pixel(hotX + 2, hotY + 2) != background, c.fieldDrawn);
    }
}

TEST_F(PanelServicesTest, ControlsDrawOnlyInsideTheirDrawnBoxes) {
    const emu::Rgb mark{1, 2, 3}; // no palette colour
    struct Case {
        const char *type;
        LWPanControlDesc desc;
        const char *label;
        int textHeight;
    } cases[] = {
        {"EditControl", {LWT_STRING, 10, 0}, "Name", 14},
        {"NumControl", {LWT_INTEGER, 0, 0}, "Width", 14},
        {"BoolControl", {LWT_BOOLEAN, 0, 0}, "Fit", 14},
        {"AreaControl", {LWT_AREA, 20, 20}, "Swatch", 14},
        {"AreaControl", {LWT_AREA, 20, 20}, "", 14}, // its frame reaches left of the control
        {"ButtonControl", {LWT_AREA, 96, 0}, "Add", 14},
        {"ButtonControl", {LWT_AREA, 40, 0}, "Select All Null", 14}, // squeezed
        {"ButtonControl", {LWT_AREA, 40, 6}, "Select All Null", 14}, // squeezed, taller than the button
        {"ButtonControl", {LWT_AREA, 60, 0}, "Export Picker", 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " \"" + c.label + "\" at text height " + std::to_string(c.textHeight));
        session.screen.setTextHeight(c.textHeight);
        LWControl *handle = add(c.type, c.desc, c.label);
        ASSERT_NE(handle, nullptr);
        place(handle, 200, 150);
        setInt(handle, CTL_VALUE, 1);
        emu::Raster &fb = surface().framebuffer;
        fb.fillBox(0, 0, fb.width(), fb.height(), mark);
        emu::drawControl(fb, control(handle));
        const emu::PixelBox box = emu::drawnBox(control(handle));
        int changed = 0, outside = 0;
        for (int y = 0; y < fb.height(); ++y)
            for (int x = 0; x < fb.width(); ++x) {
                if (fb.pixel(x, y) == mark) continue;
                ++changed;
                if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) ++outside;
            }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(PanelServicesTest, ARefreshDrawsOverlappingControlsAsIfEachClearedItsOwnBox) {
    // The number's label lies over the edit field; the check box's left edge
    // is the column of the unlabelled area's frame, outside the area's own
    // rectangle; the button stands apart.
    struct Placed {
        const char *type;
        LWPanControlDesc desc;
        const char *label;
        int x, y;
        bool leftEdge; // x is the control's left edge, not its active part's
    } placed[] = {
        {"EditControl", {LWT_STRING, 30, 0}, "Character Name", 120, 8, false},
        {"NumControl", {LWT_INTEGER, 0, 0}, "Margin Top", 260, 14, false},
        {"AreaControl", {LWT_AREA, 20, 20}, "", 330, 60, false},
        {"BoolControl", {LWT_BOOLEAN, 0, 0}, "Fit", 350, 60, true},
        {"ButtonControl", {LWT_AREA, 40, 0}, "Select All Null", 150, 200, false},
    };
    std::vector<LWControl *> handles;
    for (const Placed &p : placed) {
        LWControl *handle = add(p.type, p.desc, p.label);
        ASSERT_NE(handle, nullptr);
        if (p.leftEdge) {
            setInt(handle, CTL_X, p.x);
            setInt(handle, CTL_Y, p.y);
        } else {
            place(handle, p.x, p.y);
        }
        handles.push_back(handle);
    }
    setInt(handles[3], CTL_VALUE, 1);
    panels.open(panel, PANF_MOUSETRAP);
    emu::Raster &fb = surface().framebuffer;
    fb.fillBox(0, 0, fb.width(), fb.height(), emu::Rgb{1, 2, 3});
    panels.draw(panel, DR_REFRESH);
    emu::Raster expected(fb.width(), fb.height(), emu::panelBackground());
    for (LWControl *handle : handles) emu::drawControl(expected, control(handle));
    ASSERT_EQ(std::memcmp(fb.rgba(), expected.rgba(), static_cast<size_t>(fb.width()) * fb.height() * 4), 0);
}

TEST_F(PanelServicesTest, DrawingClipsToThePanel) {
    LWDrawFuncs *draw = panels.drawFuncs;
    draw->drawRGBBox(panel, 10, 20, 30, -50, -50, 60, 60);
    draw->drawRGBBox(panel, 10, 20, 30, 450, 530, 1000, 1000);
    draw->drawLine(panel, 4139, -1000, -1000, 5000, 5000);
    draw->drawText(panel, "clipped text", 4139, -20, 535);
    draw->drawBox(panel, 4152, 0, 0, -5, 10);
    emu::Raster &fb = surface().framebuffer;
    EXPECT_EQ(fb.pixel(0, 7), (emu::Rgb{10, 20, 30}));
    EXPECT_EQ(fb.pixel(9, 2), (emu::Rgb{10, 20, 30}));
    EXPECT_EQ(fb.pixel(10, 2), emu::panelBackground());
    EXPECT_EQ(fb.pixel(453, 539), (emu::Rgb{10, 20, 30}));
    EXPECT_EQ(fb.width(), 454);
    // Drawing on no panel or a destroyed one does nothing.
    draw->drawRGBBox(nullptr, 1, 2, 3, 0, 0, 5, 5);
    LWPanelID other = panels.create("Other", &panels);
    panels.destroy(other);
    draw->drawRGBBox(other, 1, 2, 3, 0, 0, 5, 5);
}

TEST_F(PanelServicesTest, UserInputRunsTheEventAfterTheValueChanged) {
    LWControl *number = add("NumControl", {LWT_INTEGER, 0, 0}, "Width");
    LWControl *check = add("BoolControl", {LWT_BOOLEAN, 0, 0}, "Button Text");
    LWControl *button = add("ButtonControl", {LWT_AREA, 48, 0}, "Add");
    LWControl *field = add("EditControl", {LWT_STRING, 10, 0}, "Name");
    EventProbe probe;
    for (LWControl *c : {number, check, button, field}) {
        setPointer(c, CTL_USERDATA, &probe);
        setPointer(c, CTL_EVENT, reinterpret_cast<void *>(onEvent));
    }
    panels.open(panel, PANF_MOUSETRAP);
    std::string error;
    ASSERT_TRUE(emu::typeIntoControl(control(number), "50", error)) << error;
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.control, number);
    EXPECT_EQ(probe.valueAtCall, 50);
    EXPECT_FALSE(emu::typeIntoControl(control(number), "5x", error));
    EXPECT_EQ(probe.calls, 1) << "a rejected text runs no event";
    ASSERT_TRUE(emu::typeIntoControl(control(number), "-99999999999", error));
    EXPECT_EQ(probe.valueAtCall, INT32_MIN);
    emu::toggleControl(control(check));
    EXPECT_EQ(probe.valueAtCall, 1);
    emu::pressControl(control(button));
    EXPECT_EQ(probe.control, button);
    ASSERT_TRUE(emu::typeIntoControl(control(field), "Arms", error));
    EXPECT_EQ(control(field).text, "Arms");
    EXPECT_FALSE(emu::typeIntoControl(control(check), "1", error));
    EXPECT_EQ(probe.calls, 5);
}

TEST_F(PanelServicesTest, MouseAndKeysReachTheirCallbacks) {
    setCallbacks();
    panels.open(panel, PANF_MOUSETRAP);
    seen.clear();
    emu::Panel &p = surface();
    emu::mouseMove(p, 1, 1);
    emu::mouseButton(p, true, 10, 70);
    emu::mouseMove(p, 10, 90);
    emu::mouseMove(p, -4, 600);
    emu::mouseButton(p, false, -4, 600);
    emu::mouseMove(p, 5, 5);
    emu::keyEvent(p, true, LWK_CTRL);
    emu::keyEvent(p, false, LWK_CTRL);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 0 1 1", "button 128 10 70", "move 128 10 90", "move 128 -4 600",
                                              "button 0 -4 600", "move 0 5 5", "key down 4193", "key up 4193"}));
}

TEST_F(PanelServicesTest, DestroyedPanelsRefuseTheirHandles) {
    add("EditControl", {LWT_STRING, 10, 0}, "Name");
    setCallbacks();
    panels.open(panel, PANF_MOUSETRAP);
    seen.clear();
    panels.destroy(panel);
    EXPECT_TRUE(seen.empty()) << "destroying reports nothing";
    EXPECT_EQ(emu::panelFromID(panel), nullptr);
    panels.draw(panel, DR_REFRESH);
    panels.close(panel);
    EXPECT_EQ(panels.open(panel, 0), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(session.screen.panels().empty());
}

} // namespace
