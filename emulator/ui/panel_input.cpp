// User actions on a panel: control values first, then the event callback.
#include "ui/panel_input.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ui/panel_surface.h"
#include "ui/screen.h"

namespace emu {

namespace {

// Applies user actions to controls and passes mouse and key events to the panel's callbacks.
// typeIntoControl and toggleControl store the new value first, then showAndNotify repaints an open
// panel before the event callback runs, so the callback finds value and picture in step.
// mouseButton keeps the button state in the panel, where mouseMove reads it for the qualifier.
void showAndNotify(Control &control) {
    Panel *panel = control.panel;
    if (panel->state.isOpen) {
        drawControl(panel->framebuffer, control);
        panel->screen->changed();
    }
    if (control.event != nullptr) control.event(&control.handle, control.userData);
}

bool parseInteger(const std::string &text, int &value) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12a" leaves `end` at the "a" and is
    // refused.
    if (end == text.c_str() || *end != '\0' || text.front() == ' ') return false;
    // Beyond the long long range strtoll returns its own limit, whose sign picks the int limit.
    // 3000000000 fits a long long but exceeds INT_MAX, so it becomes 2147483647.
    if (errno == ERANGE || parsed > INT_MAX) parsed = parsed < 0 ? INT_MIN : INT_MAX;
    if (parsed < INT_MIN) parsed = INT_MIN;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

void pressControl(Control &control) {
    if (control.event != nullptr) control.event(&control.handle, control.userData);
}

bool typeIntoControl(Control &control, const std::string &text, std::string &error) {
    if (control.kind == ControlKind::Edit) {
        control.text = text;
    } else if (control.kind == ControlKind::Number) {
        // A refused text leaves the number unchanged and runs no callback.
        if (!parseInteger(text, control.number)) {
            error = "\"" + control.label + "\" is a number field; \"" + text + "\" is not an integer";
            return false;
        }
    } else {
        error = "\"" + control.label + "\" is a " + controlTypeName(control.kind) + ", not a field to type into";
        return false;
    }
    showAndNotify(control);
    return true;
}

void toggleControl(Control &control) {
    control.number = control.number != 0 ? 0 : 1;
    showAndNotify(control);
}

void mouseButton(Panel &panel, bool down, int x, int y) {
    PanelState &state = panel.state;
    // Recorded even without a callback, and before one runs.
    state.buttonHeld = down;
    if (state.callbacks.mouseButton != nullptr)
        state.callbacks.mouseButton(panelID(&panel), state.userData, down ? MOUSE_HELD : 0, x, y);
}

void mouseMove(Panel &panel, int x, int y) {
    PanelState &state = panel.state;
    if (state.callbacks.mouseMove != nullptr)
        state.callbacks.mouseMove(panelID(&panel), state.userData, state.buttonHeld ? MOUSE_HELD : 0, x, y);
}

void keyEvent(Panel &panel, bool down, uint32_t keyCode) {
    PanelState &state = panel.state;
    LWPanKeyFunc *callback = down ? state.callbacks.keyDown : state.callbacks.keyUp;
    if (callback != nullptr) callback(panelID(&panel), state.userData, keyCode);
}

} // namespace emu
