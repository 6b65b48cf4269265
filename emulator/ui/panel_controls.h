// The controls of an emulated panel: their kinds, geometry measured with the
// panel font, values, callbacks and how they look. A control is a label
// followed by its active part (field, button, check box or area); a button
// carries its label inside.
#pragma once

#include <string>

#include "lwpanel.h"
#include "ui/raster.h"

namespace emu {

struct Panel;

enum class ControlKind { Edit, Button, Number, Area, Bool };

// "EditControl", "ButtonControl", "NumControl", "AreaControl", "BoolControl";
// false for any other name.
bool controlKindNamed(const char *typeName, ControlKind &kind);
const char *controlTypeName(ControlKind kind);

struct Control {
    LWControl handle{}; // what the module holds; `priv` points back here
    Panel *panel = nullptr;
    ControlKind kind = ControlKind::Edit;
    LWPanControlDesc desc{};
    std::string label;

    // Left edge (where the label starts) and top, panel coordinates.
    int x = 0, y = 0;
    int labelWidth = 0; // label text and the gap after it; 0 for a button
    int hotW = 0, hotH = 0;
    int height = 0;

    std::string text; // edit fields
    int number = 0;   // number fields; bool controls 0 or 1

    LWCtlEventFunc *event = nullptr;
    void *userData = nullptr;

    int width() const { return labelWidth + hotW; }
    int hotX() const { return x + labelWidth; }
    int hotY() const { return y + (height - hotH) / 2; }
};

// A new control laid out for the current text height of the panel's screen.
Control *newControl(Panel *panel, ControlKind kind, const LWPanControlDesc &desc, const char *label);
Control *controlFromHandle(LWControl *handle);

// Tag reads and writes as the module's `get` and `set` see them. A value of
// the wrong type, or a tag the control does not have, is ignored.
void getControlSetting(Control &control, int tag, LWValue &value);
void setControlSetting(Control &control, int tag, const LWValue &value);

// Paints the control over its own rectangle; `ghosted` draws it disabled.
// `onBackground` says the rectangle already shows nothing but the panel
// background, so it is not cleared first.
void drawControl(Raster &target, const Control &control, bool ghosted = false, bool onBackground = false);

// The pixels drawControl may change: the control's rectangle, with an
// area's frame and a button's label cell, which may reach a pixel past it.
PixelBox drawnBox(const Control &control);

// The value as the field shows it: the text, the number in decimal, 0 or 1;
// empty for buttons and areas.
std::string shownValue(const Control &control);

} // namespace emu
