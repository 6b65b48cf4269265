// Control geometry, values and looks. Sizes follow the text height of the
// panel's screen: a field is one text line plus a 3-pixel inset above and below.
#include "ui/panel_controls.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "ui/font.h"
#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace emu {

namespace {

// Builds, measures, queries and paints panel controls. newControl fills a Control and runs layout,
// which fixes the size of the active part, the label width and the total height from the screen's
// text height and font. The position comes later through setControlSetting, and hotX, hotY and
// width are derived from the stored sizes. drawControl paints from that geometry and drawnBox
// predicts which pixels it may touch, so a change to one has to be matched in the other. Values
// pass between a Control and the module's LWValue in the get and set functions.
constexpr int kLabelGap = 5;      // between a label's text and the active part
constexpr int kFieldInset = 3;    // text inside a field or button, above and below
constexpr int kTextIndent = 4;    // text inside a field, from its left edge
constexpr int kCharWidth = 6;     // an edit field's width per character of its description
constexpr int kNumberWidth = 56;  // every number field
constexpr int kCheckBoxSize = 16; // a bool control's box

constexpr int kLabelColour = 4139;
constexpr int kGhostColour = 4140;
constexpr int kFieldColour = 4145;
constexpr int kButtonFaceColour = 4143;

const struct {
    const char *name;
    ControlKind kind;
} kKinds[] = {
    {"EditControl", ControlKind::Edit}, {"ButtonControl", ControlKind::Button}, {"NumControl", ControlKind::Number},
    {"AreaControl", ControlKind::Area}, {"BoolControl", ControlKind::Bool},
};

// Reads the control's panel, kind, desc and label, so newControl sets them first. Setting a tag
// later does not run it again.
void layout(Control &control) {
    Screen &screen = *control.panel->screen;
    const LWPanControlDesc &desc = control.desc;
    // With a text height of 14 a field is 14 + 2 * 3 = 20 pixels high.
    int field = screen.display().textHeight + 2 * kFieldInset;
    switch (control.kind) {
    case ControlKind::Edit:
        // A described width of 0 or less still gives a field one character wide, 6 pixels; a width
        // of 10 gives 60.
        control.hotW = std::max(1, desc.width) * kCharWidth;
        control.hotH = field;
        break;
    case ControlKind::Number:
        control.hotW = kNumberWidth;
        control.hotH = field;
        break;
    case ControlKind::Bool: control.hotW = control.hotH = kCheckBoxSize; break;
    case ControlKind::Area:
    case ControlKind::Button:
        control.hotW = std::max(0, desc.width);
        // A height of 0 or less means one field line, while a negative width becomes 0 columns.
        control.hotH = desc.height > 0 ? desc.height : field;
        break;
    }
    // Without a label on its left the gap goes too, so the active part starts at the control's x.
    if (control.kind == ControlKind::Button || control.label.empty())
        control.labelWidth = 0;
    else
        control.labelWidth = screen.font().textWidth(control.label) + kLabelGap;
    // An area's frame lies one pixel outside it, still inside the control.
    int frame = control.kind == ControlKind::Area ? 2 : 0;
    // hotY centres the active part in this height: a 16-pixel check box in a 20-pixel control
    // starts 2 pixels down. An area 40 high gets 42, which puts it 1 pixel down and leaves a row
    // for the frame on either side.
    control.height = std::max(control.hotH + frame, field);
}

// Text clipped to a box, `y` the top of the text cell.
void clippedText(Raster &target, Font &font, std::string_view text, int x, int y, Rgb colour, int left, int top,
                 int right, int bottom) {
    target.blendText(font, text, x, y, colour, {left, top, right, bottom});
}

// A button label wider than its button is squeezed to fit, as a condensed
// face would draw it, instead of losing its ends.
void fittedText(Raster &target, Screen &screen, std::string_view text, int left, int width, int y, Rgb colour) {
    Font &font = screen.font();
    const int textHeight = screen.display().textHeight;
    int natural = font.textWidth(text);
    // Text that fits is centred: 40 pixels of text in 50 columns start 5 columns in.
    if (natural <= width) {
        clippedText(target, font, text, left + (width - natural) / 2, y, colour, left, y - 2, left + width,
                    y + textHeight + 2);
        return;
    }
    // The bytes belong to the font's cache, so they are blended before the font is used again.
    // Rows are packed, which is why the width also serves as the stride, and the open clip adds no
    // cut to an image already squeezed to size.
    const Coverage squeezed = font.squeezedText(text, width);
    target.blendCoverage({squeezed.bytes, left, y, squeezed.width, squeezed.rows, squeezed.width}, colour,
                         {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
}

// For a box of 16 at (0, 0) the strokes run from (3, 8) to (7, 11) and on to (12, 3).
void drawCheckMark(Raster &target, int x, int y, int size, Rgb colour) {
    // Two strokes, two pixels thick: down to the lower third, then up to the right.
    int left = x + 3, low = y + size - 5, mid = x + size / 2 - 1, right = x + size - 4, high = y + 3;
    // The second pass repeats both strokes one pixel lower, which gives them their thickness.
    for (int t = 0; t < 2; ++t) {
        target.line(left, low - 3 + t, mid, low + t, colour);
        target.line(mid, low + t, right, high + t, colour);
    }
}

} // namespace

// The match is exact and case-sensitive; `kind` is left as it was when the name is null or
// unknown.
bool controlKindNamed(const char *typeName, ControlKind &kind) {
    if (typeName == nullptr) return false;
    for (const auto &entry : kKinds)
        if (std::strcmp(entry.name, typeName) == 0) {
            kind = entry.kind;
            return true;
        }
    return false;
}

const char *controlTypeName(ControlKind kind) {
    for (const auto &entry : kKinds)
        if (entry.kind == kind) return entry.name;
    return "";
}

// The caller takes ownership of the result. The handle's function pointers are not filled in here;
// addControl does that before the module sees the handle.
Control *newControl(Panel *panel, ControlKind kind, const LWPanControlDesc &desc, const char *label) {
    auto *control = new Control;
    control->panel = panel;
    control->kind = kind;
    control->desc = desc;
    control->label = label != nullptr ? label : "";
    // controlFromHandle finds the control through this pointer alone.
    control->handle.priv = control;
    layout(*control);
    return control;
}

Control *controlFromHandle(LWControl *handle) {
    return handle != nullptr ? static_cast<Control *>(handle->priv) : nullptr;
}

void getControlSetting(Control &control, int tag, LWValue &value) {
    if (tag == CTL_VALUE && control.kind == ControlKind::Edit) {
        if (value.type != LWT_STRING || value.str.buf == nullptr || value.str.bufLen <= 0) return;
        // One byte is kept for the terminator: a bufLen of 8 and a text of 10 characters copy 7
        // and put the zero at index 7. The check above keeps this subtraction from going below 0.
        size_t room = static_cast<size_t>(value.str.bufLen) - 1;
        size_t length = std::min(room, control.text.size());
        std::memcpy(value.str.buf, control.text.data(), length);
        value.str.buf[length] = '\0';
        return;
    }
    if (tag == CTL_LABEL) {
        if (value.type != LWT_STRING || value.str.buf == nullptr || value.str.bufLen <= 0) return;
        size_t length = std::min(static_cast<size_t>(value.str.bufLen) - 1, control.label.size());
        std::memcpy(value.str.buf, control.label.data(), length);
        value.str.buf[length] = '\0';
        return;
    }
    // The string settings have returned by now; what is left travels in the integer member, with
    // pointers in its `ptr`.
    if (value.type != LWT_INTEGER) return;
    switch (tag) {
    case CTL_X: value.intv.value = control.x; break;
    case CTL_Y: value.intv.value = control.y; break;
    case CTL_W: value.intv.value = control.width(); break;
    case CTL_H: value.intv.value = control.height; break;
    case CTL_VALUE:
        value.intv.value =
            control.kind == ControlKind::Number || control.kind == ControlKind::Bool ? control.number : 0;
        break;
    case CTL_HOTX: value.intv.value = control.hotX(); break;
    case CTL_HOTY: value.intv.value = control.hotY(); break;
    case CTL_HOTW: value.intv.value = control.hotW; break;
    case CTL_HOTH: value.intv.value = control.hotH; break;
    case CTL_EVENT: value.intv.ptr = reinterpret_cast<void *>(control.event); break;
    case CTL_USERDATA: value.intv.ptr = control.userData; break;
    default: break;
    }
}

// Stores the setting without repainting or running the event callback; controlSet does the
// repainting. Sizes and the label have no case here, so a control keeps those it was created with.
void setControlSetting(Control &control, int tag, const LWValue &value) {
    if (tag == CTL_VALUE && control.kind == ControlKind::Edit) {
        if (value.type != LWT_STRING) return;
        const LWValString &text = value.str;
        // A null or empty buffer clears the field. Otherwise the copy ends at the first zero byte
        // or at bufLen, so a buffer without a terminator is not read past its stated length.
        if (text.buf == nullptr || text.bufLen <= 0)
            control.text.clear();
        else
            control.text.assign(text.buf, strnlen(text.buf, static_cast<size_t>(text.bufLen)));
        return;
    }
    if (value.type != LWT_INTEGER) return;
    switch (tag) {
    case CTL_X: control.x = value.intv.value; break;
    case CTL_Y: control.y = value.intv.value; break;
    case CTL_VALUE:
        if (control.kind == ControlKind::Number) control.number = value.intv.value;
        // Any nonzero value is stored as 1, so reading it back or showing it gives 0 or 1.
        if (control.kind == ControlKind::Bool) control.number = value.intv.value != 0 ? 1 : 0;
        break;
    case CTL_EVENT: control.event = reinterpret_cast<LWCtlEventFunc *>(value.intv.ptr); break;
    case CTL_USERDATA: control.userData = value.intv.ptr; break;
    default: break;
    }
}

void drawControl(Raster &target, const Control &control, bool ghosted, bool onBackground) {
    Screen &screen = *control.panel->screen;
    Font &font = screen.font();
    const int textHeight = screen.display().textHeight;
    const Rgb text = paletteColour(ghosted ? kGhostColour : kLabelColour);
    const int hx = control.hotX(), hy = control.hotY(), hw = control.hotW, hh = control.hotH;
    // Text is blended by coverage, so drawing it again over its old pixels would thicken its
    // edges, and an old value would show through a new one. The clear may be skipped only while
    // the rectangle is still bare.
    if (!onBackground) target.fillBox(control.x, control.y, control.width(), control.height, panelBackground());
    if (control.labelWidth > 0) {
        int labelY = hy + (hh - textHeight) / 2;
        // The clip ends at hx, so the label cannot run into the active part.
        clippedText(target, font, control.label, control.x, labelY, text, control.x, control.y, hx,
                    control.y + control.height);
    }
    switch (control.kind) {
    case ControlKind::Edit:
    case ControlKind::Number: {
        target.fillBox(hx, hy, hw, hh, paletteColour(kFieldColour));
        target.border(hx, hy, hw, hh, true);
        std::string shown = shownValue(control);
        // A value too long for the field is cut two pixels inside its right edge instead of
        // running over the border.
        clippedText(target, font, shown, hx + kTextIndent, hy + (hh - textHeight) / 2, text, hx + 2, hy + 1,
                    hx + hw - 2, hy + hh - 1);
        break;
    }
    case ControlKind::Button: {
        target.fillBox(hx, hy, hw, hh, paletteColour(kButtonFaceColour));
        target.border(hx, hy, hw, hh, false);
        fittedText(target, screen, control.label, hx + 3, hw - 6, hy + (hh - textHeight) / 2, text);
        break;
    }
    case ControlKind::Area:
        // The module paints the area itself (colour swatches); the host frames it.
        target.fillBox(hx, hy, hw, hh, paletteColour(kFieldColour));
        // The frame goes around the area, so the module's own painting can use the full hot
        // rectangle.
        target.border(hx - 1, hy - 1, hw + 2, hh + 2, true);
        break;
    case ControlKind::Bool:
        target.fillBox(hx, hy, hw, hh, paletteColour(kFieldColour));
        target.border(hx, hy, hw, hh, true);
        if (control.number != 0) drawCheckMark(target, hx, hy, hw, text);
        break;
    }
}

// drawPanel uses this box to decide whether a later control still lies on bare background. A box
// that is too small would let that control skip a clear it needs, while one too large only costs
// an extra fill.
PixelBox drawnBox(const Control &control) {
    PixelBox box{control.x, control.y, control.x + control.width(), control.y + control.height};
    auto widen = [&box](int left, int top, int right, int bottom) {
        // An empty box adds nothing: a button 6 pixels wide has no columns left between its
        // 3-pixel margins.
        if (left >= right || top >= bottom) return;
        box = {std::min(box.left, left), std::min(box.top, top), std::max(box.right, right),
               std::max(box.bottom, bottom)};
    };
    const int hx = control.hotX(), hy = control.hotY();
    switch (control.kind) {
    case ControlKind::Area: widen(hx - 1, hy - 1, hx + control.hotW + 1, hy + control.hotH + 1); break;
    case ControlKind::Button: {
        // As fittedText places it: clipped two rows above and below the text
        // when it fits, else a squeezed cell of four rows more than the text.
        const int textHeight = control.panel->screen->display().textHeight;
        const int labelTop = hy + (control.hotH - textHeight) / 2;
        // Joins both cases, two rows above from the fitting text and four below from the squeezed
        // one. With a text height of 14 in a 20-pixel button the label starts at hy + 3, so the
        // box ends at hy + 21, one row past the button.
        widen(hx + 3, labelTop - 2, hx + control.hotW - 3, labelTop + textHeight + 4);
        break;
    }
    default: break;
    }
    return box;
}

std::string shownValue(const Control &control) {
    switch (control.kind) {
    case ControlKind::Edit: return control.text;
    case ControlKind::Number:
    case ControlKind::Bool: return std::to_string(control.number);
    default: return "";
    }
}

} // namespace emu
