// What the panel services keep for a panel beside its framebuffer: the
// settings and callbacks the module set, whether it is shown, and its
// controls in the order they were added.
#pragma once

#include <memory>
#include <vector>

#include "lwpanel.h"
#include "ui/panel_controls.h"

namespace emu {

struct PanelCallbacks {
    LWPanDrawFunc *draw = nullptr;         // PAN_USERDRAW
    LWPanHookFunc *activate = nullptr;     // PAN_USERACTIVATE
    LWPanHookFunc *open = nullptr;         // PAN_USEROPEN
    LWPanHookFunc *close = nullptr;        // PAN_USERCLOSE
    LWPanKeyFunc *keyDown = nullptr;       // PAN_USERKEYS
    LWPanKeyFunc *keyUp = nullptr;         // PAN_USERKEYUPS
    LWPanMouseFunc *mouseButton = nullptr; // PAN_MOUSEBUTTON
    LWPanMouseFunc *mouseMove = nullptr;   // PAN_MOUSEMOVE
};

struct PanelState {
    int x = 0, y = 0; // place on the display; may be negative
    bool isOpen = false;
    void *userData = nullptr; // PAN_USERDATA, handed to every callback
    PanelCallbacks callbacks;
    std::vector<std::unique_ptr<Control>> controls;
    bool buttonHeld = false; // the user's mouse button, between down and up
};

} // namespace emu
