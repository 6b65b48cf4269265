// The panel-services table over the current screen: panels with their
// settings and callbacks, controls, drawing onto a panel's framebuffer, the
// text measure and the display metrics. A handle that names no living panel
// or control of that screen does nothing; without a current screen `create`
// makes no panel.
#include "ui/panel_services.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/font.h"
#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace emu {

namespace {

// Carries out the module's panel, control and drawing calls, and holds the draw, open and close
// sequences behind them. Panel operations turn the ID back into a Panel, and control operations go
// through livingControl; both give up on null. Painting goes into the panel's framebuffer, and the
// screen is told through changed() that its picture is out of date. Module callbacks run inside
// these sequences and may destroy the panel, so the code either looks the ID up again afterwards
// or touches the panel no more.
void note(const std::string &text) {
    if (Screen *screen = Screen::current()) screen->note(text);
}

// The screen is asked about the handle first; only a handle it knows as alive is followed to its
// control.
Control *livingControl(LWControl *handle) {
    Screen *screen = Screen::current();
    return screen != nullptr && screen->controlAlive(handle) ? controlFromHandle(handle) : nullptr;
}

// The panel ID is ignored: the measure comes from the current screen's font. Null text, or no
// current screen, counts as 0 pixels.
int panelTextWidth(LWPanelID, const char *text) {
    Screen *screen = Screen::current();
    return text != nullptr && screen != nullptr ? screen->font().textWidth(text) : 0;
}

const LWDisplayMetrics *panelDisplayMetrics() {
    Screen *screen = Screen::current();
    return screen != nullptr ? &screen->display() : nullptr;
}

// A panel about to be drawn on: what it shows changes.
Panel *drawnPanel(LWPanelID id) {
    Panel *panel = panelFromID(id);
    // The screen is marked before the drawing itself, so the mark is set even when the call then
    // changes no pixel.
    if (panel != nullptr) panel->screen->changed();
    return panel;
}

// Drawing onto a panel's framebuffer, clipped to it; an unknown panel draws nothing.
Rgb clampedRgb(int r, int g, int b) {
    // Out-of-range channels stick at the ends: 300 becomes 255 and -5 becomes 0, where a bare cast
    // would wrap 300 to 44.
    auto channel = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {channel(r), channel(g), channel(b)};
}

void panelDrawPixel(LWPanelID id, int colour, int x, int y) {
    if (Panel *panel = drawnPanel(id)) panel->framebuffer.plot(x, y, paletteColour(colour));
}

void panelDrawRGBPixel(LWPanelID id, int r, int g, int b, int x, int y) {
    if (Panel *panel = drawnPanel(id)) panel->framebuffer.plot(x, y, clampedRgb(r, g, b));
}

void panelDrawLine(LWPanelID id, int colour, int x1, int y1, int x2, int y2) {
    if (Panel *panel = drawnPanel(id)) panel->framebuffer.line(x1, y1, x2, y2, paletteColour(colour));
}

void panelDrawBox(LWPanelID id, int colour, int x, int y, int w, int h) {
    if (Panel *panel = drawnPanel(id)) panel->framebuffer.fillBox(x, y, w, h, paletteColour(colour));
}

void panelDrawRGBBox(LWPanelID id, int r, int g, int b, int x, int y, int w, int h) {
    if (Panel *panel = drawnPanel(id)) panel->framebuffer.fillBox(x, y, w, h, clampedRgb(r, g, b));
}

void panelDrawBorder(LWPanelID id, int indent, int x, int y, int w, int h) {
    // A nonzero indent gives the border drawControl uses for fields and check boxes, 0 the one it
    // uses for buttons.
    if (Panel *panel = drawnPanel(id)) panel->framebuffer.border(x, y, w, h, indent != 0);
}

void panelDrawText(LWPanelID id, const char *text, int colour, int x, int y) {
    Panel *panel = drawnPanel(id);
    if (panel != nullptr && text != nullptr)
        panel->framebuffer.text(panel->screen->font(), text, x, y, paletteColour(colour));
}

LWPanelID create(const char *title, void *) {
    Screen *screen = Screen::current();
    if (screen == nullptr) return nullptr;
    auto *panel = new Panel;
    panel->title = title != nullptr ? title : "";
    screen->adoptPanel(panel);
    screen->changed();
    return panelID(panel);
}

void destroy(LWPanelID id) {
    Panel *panel = panelFromID(id);
    if (panel == nullptr) return;
    // Destroying an open panel takes it off the screen without the close
    // notice: the owner is tearing it down and expects no more callbacks.
    panel->screen->releasePanel(panel);
    // The screen is reached through the panel, so this has to come before the delete.
    panel->screen->changed();
    delete panel;
}

int open(LWPanelID id, int flags) {
    Panel *panel = panelFromID(id);
    if (panel == nullptr) return 0;
    // Opening an open panel succeeds without running its callbacks again.
    if (panel->state.isOpen) return 1;
    // There is no event loop to block in: a blocking open shows the panel
    // like a non-blocking one, and the front end closes it later.
    if ((flags & PANF_BLOCKING) != 0) note("panel \"" + panel->title + "\": blocking open shown without blocking");
    // The callbacks run in here may destroy the panel, so nothing after this line uses it.
    openPanel(*panel);
    return 1;
}

// Does not wait or process events; it only reports whether the panel is still open, and the second
// argument has no effect.
int handle(LWPanelID id, int) {
    Panel *panel = panelFromID(id);
    return panel != nullptr && panel->state.isOpen ? 1 : 0;
}

// Works on a closed panel too: its framebuffer is painted whether or not it is shown.
void draw(LWPanelID id, int mode) {
    if (Panel *panel = panelFromID(id)) drawPanel(*panel, mode);
}

void close(LWPanelID id) {
    if (Panel *panel = panelFromID(id)) closePanel(*panel);
}

// Settings carry callbacks as plain pointers; deducing F gives the cast each slot's own function
// type. A null value empties the slot, which is why callers test a slot before calling it.
template <typename F> void storeCallback(F *&slot, void *value) { slot = reinterpret_cast<F *>(value); }
template <typename F> void *loadCallback(F *slot) { return reinterpret_cast<void *>(slot); }

// `value` points at the caller's storage, whose type follows from the tag: an int for position and
// size, a const char pointer for the title, a void pointer for user data and callbacks. An unknown
// tag leaves the storage untouched.
void get(LWPanelID id, int tag, void *value) {
    Panel *panel = panelFromID(id);
    if (panel == nullptr || value == nullptr) return;
    PanelState &state = panel->state;
    auto *pointer = static_cast<void **>(value);
    switch (tag) {
    case PAN_X: *static_cast<int *>(value) = state.x; break;
    case PAN_Y: *static_cast<int *>(value) = state.y; break;
    case PAN_W: *static_cast<int *>(value) = panel->framebuffer.width(); break;
    case PAN_H: *static_cast<int *>(value) = panel->framebuffer.height(); break;
    // The caller gets a pointer into the panel's own title, which a later PAN_TITLE or destroying
    // the panel makes invalid.
    case PAN_TITLE: *static_cast<const char **>(value) = panel->title.c_str(); break;
    case PAN_USERDATA: *pointer = state.userData; break;
    case PAN_USERDRAW: *pointer = loadCallback(state.callbacks.draw); break;
    case PAN_USERACTIVATE: *pointer = loadCallback(state.callbacks.activate); break;
    case PAN_USEROPEN: *pointer = loadCallback(state.callbacks.open); break;
    case PAN_USERCLOSE: *pointer = loadCallback(state.callbacks.close); break;
    case PAN_USERKEYS: *pointer = loadCallback(state.callbacks.keyDown); break;
    case PAN_USERKEYUPS: *pointer = loadCallback(state.callbacks.keyUp); break;
    case PAN_MOUSEBUTTON: *pointer = loadCallback(state.callbacks.mouseButton); break;
    case PAN_MOUSEMOVE: *pointer = loadCallback(state.callbacks.mouseMove); break;
    default: note("panel get: unknown setting " + std::to_string(tag)); break;
    }
}

// `value` has three meanings: a pointer to an int for position and size, the text itself for the
// title, and the stored pointer itself for user data and callbacks. Null is therefore not refused
// up front: it keeps a number, empties the title or clears a callback.
void set(LWPanelID id, int tag, void *value) {
    Panel *panel = panelFromID(id);
    if (panel == nullptr) return;
    PanelState &state = panel->state;
    auto number = [value](int fallback) { return value != nullptr ? *static_cast<int *>(value) : fallback; };
    switch (tag) {
    case PAN_X: state.x = number(state.x); break;
    case PAN_Y: state.y = number(state.y); break;
    case PAN_W:
    case PAN_H: {
        // Each tag changes one side and takes the other from the framebuffer. On a 200 x 100
        // panel, PAN_W with 300 asks for 300 x 100.
        int w = tag == PAN_W ? number(panel->framebuffer.width()) : panel->framebuffer.width();
        int h = tag == PAN_H ? number(panel->framebuffer.height()) : panel->framebuffer.height();
        // A refused size leaves the framebuffer as it was; the caller learns of it only through
        // the note.
        if (w > kMaxPanelSide || h > kMaxPanelSide) {
            note("panel set: size " + std::to_string(w) + " x " + std::to_string(h) + " refused");
            break;
        }
        panel->framebuffer.resize(w, h, panelBackground());
        break;
    }
    case PAN_TITLE: panel->title = value != nullptr ? static_cast<const char *>(value) : ""; break;
    case PAN_USERDATA: state.userData = value; break;
    case PAN_USERDRAW: storeCallback(state.callbacks.draw, value); break;
    case PAN_USERACTIVATE: storeCallback(state.callbacks.activate, value); break;
    case PAN_USEROPEN: storeCallback(state.callbacks.open, value); break;
    case PAN_USERCLOSE: storeCallback(state.callbacks.close, value); break;
    case PAN_USERKEYS: storeCallback(state.callbacks.keyDown, value); break;
    case PAN_USERKEYUPS: storeCallback(state.callbacks.keyUp, value); break;
    case PAN_MOUSEBUTTON: storeCallback(state.callbacks.mouseButton, value); break;
    case PAN_MOUSEMOVE: storeCallback(state.callbacks.mouseMove, value); break;
    default: note("panel set: unknown setting " + std::to_string(tag)); break;
    }
}

// DR_GHOST alone selects the disabled look; other modes draw the control normally. The control
// clears its own rectangle first, since nothing here shows it to be bare.
void controlDraw(LWControl *handle, int mode) {
    Control *control = livingControl(handle);
    if (control == nullptr) return;
    drawControl(control->panel->framebuffer, *control, mode == DR_GHOST);
    control->panel->screen->changed();
}

void controlGet(LWControl *handle, int tag, LWValue *value) {
    Control *control = livingControl(handle);
    if (control != nullptr && value != nullptr) getControlSetting(*control, tag, *value);
}

// A new value shows at once, as a field does when its program sets it.
void controlSet(LWControl *handle, int tag, LWValue *value) {
    Control *control = livingControl(handle);
    if (control == nullptr || value == nullptr) return;
    setControlSetting(*control, tag, *value);
    // Only a new value repaints. A control moved with CTL_X or CTL_Y appears at its new place the
    // next time it is drawn. The event callback is not run, so a module setting a value inside its
    // own callback does not call itself again.
    if (tag == CTL_VALUE && control->panel->state.isOpen) {
        drawControl(control->panel->framebuffer, *control);
        control->panel->screen->changed();
    }
}

LWControl *addControl(LWPanelID id, const char *typeName, LWPanControlDesc *desc, const char *label) {
    Panel *panel = panelFromID(id);
    ControlKind kind{};
    if (panel == nullptr || desc == nullptr) return nullptr;
    // The name is checked before anything is allocated, so a refusal leaves the panel's list
    // unchanged.
    if (!controlKindNamed(typeName, kind)) {
        note(std::string("addControl: unknown control type ") + (typeName != nullptr ? typeName : "(null)"));
        return nullptr;
    }
    Control *control = newControl(panel, kind, *desc, label);
    control->handle.draw = controlDraw;
    control->handle.get = controlGet;
    control->handle.set = controlSet;
    // The panel's list takes ownership. It holds pointers, so the control keeps its address when
    // the list grows, and the handle given to the module stays valid as long as the panel keeps
    // the control.
    panel->state.controls.emplace_back(control);
    panel->screen->controlBorn(&control->handle);
    return &control->handle;
}

// Walks the controls in the order they were added: null asks for the first, and the last one or a
// handle not in this panel gives null. `after` is only compared, not followed.
LWControl *nextControl(LWPanelID id, LWControl *after) {
    Panel *panel = panelFromID(id);
    if (panel == nullptr) return nullptr;
    auto &controls = panel->state.controls;
    if (after == nullptr) return controls.empty() ? nullptr : &controls.front()->handle;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // list.
    for (size_t i = 0; i + 1 < controls.size(); ++i)
        if (&controls[i]->handle == after) return &controls[i + 1]->handle;
    return nullptr;
}

LWDrawFuncs drawFuncs = {
    .drawPixel = panelDrawPixel,
    .drawRGBPixel = panelDrawRGBPixel,
    .drawLine = panelDrawLine,
    .drawBox = panelDrawBox,
    .drawRGBBox = panelDrawRGBBox,
    .drawBorder = panelDrawBorder,
    .textWidth = panelTextWidth,
    .drawText = panelDrawText,
    .dispMetrics = panelDisplayMetrics,
};

// panelFuncs and registerPanelServices both hand out this one object, so a change made through
// either is seen by users of the other.
LWPanelFuncs funcs = {
    .create = create,
    .destroy = destroy,
    .open = open,
    .handle = handle,
    .draw = draw,
    .close = close,
    .get = get,
    .set = set,
    .addControl = addControl,
    .nextControl = nextControl,
    .drawFuncs = &drawFuncs,
    .user_data = nullptr,
    .globalFun = nullptr,
};

} // namespace

LWPanelFuncs &panelFuncs() { return funcs; }

void registerPanelServices(ServiceTable &table) { table.add(LWPANELFUNCS_GLOBAL, &funcs); }

// DR_REFRESH clears and redraws, DR_ERASE only clears, and other modes draw the controls over what
// is there. The module's draw callback follows in each case and receives the mode.
void drawPanel(Panel &panel, int mode) {
    Raster &framebuffer = panel.framebuffer;
    panel.screen->changed();
    const bool erased = mode == DR_REFRESH || mode == DR_ERASE;
    if (erased) framebuffer.fillBox(0, 0, framebuffer.width(), framebuffer.height(), panelBackground());
    if (mode != DR_ERASE) {
        // After the erase, a control whose rectangle no control drawn before
        // it reaches still shows only the background.
        std::vector<PixelBox> drawn;
        if (erased) drawn.reserve(panel.state.controls.size());
        for (const std::unique_ptr<Control> &control : panel.state.controls) {
            const PixelBox own{control->x, control->y, control->x + control->width(), control->y + control->height};
            const bool onBackground =
                erased && std::none_of(drawn.begin(), drawn.end(), [&](const PixelBox &box) {
                    // Right and bottom are excluded, so boxes that only touch do not overlap: with
                    // columns 0 to 60 and 60 to 100, 60 < 60 fails and the second control skips
                    // its clear.
                    return box.left < own.right && own.left < box.right && box.top < own.bottom && own.top < box.bottom;
                });
            drawControl(framebuffer, *control, mode == DR_GHOST, onBackground);
            // What was really painted counts here, not the control's own rectangle, because an
            // area's frame can reach a pixel beyond it. Without an erase the boxes are not needed,
            // as each control then clears its own rectangle.
            if (erased) drawn.push_back(drawnBox(*control));
        }
    }
    // Runs last, so the module paints on top of the controls, and the panel is not used after it
    // returns.
    if (panel.state.callbacks.draw != nullptr) panel.state.callbacks.draw(panelID(&panel), panel.state.userData, mode);
}

void openPanel(Panel &panel) {
    PanelState &state = panel.state;
    // Set before the open callback, so values the module sets in there are painted at once and
    // `handle` already reports the panel as open.
    state.isOpen = true;
    state.buttonHeld = false;
    LWPanelID id = panelID(&panel);
    if (state.callbacks.open != nullptr) state.callbacks.open(id, state.userData);
    // The open callback may have destroyed the panel. The saved ID is looked up again before
    // `panel` or `state` is used, since both would then refer to freed memory.
    if (panelFromID(id) == nullptr) return;
    drawPanel(panel, DR_REFRESH);
    // Drawing also ran module code, so the lookup is repeated, and it has to come before the read
    // of `state`.
    if (panelFromID(id) != nullptr && state.callbacks.activate != nullptr) state.callbacks.activate(id, state.userData);
}

void closePanel(Panel &panel) {
    PanelState &state = panel.state;
    if (!state.isOpen) return;
    // Cleared before the callback, so a close made from inside it returns at the check above
    // instead of notifying again. The panel and its controls stay alive and can be opened again.
    state.isOpen = false;
    panel.screen->changed();
    state.buttonHeld = false;
    if (state.callbacks.close != nullptr) state.callbacks.close(panelID(&panel), state.userData);
}

} // namespace emu
