// What the user does to a shown panel: pressing buttons and areas, typing
// into fields, toggling check boxes, the mouse and the modifier keys. Each
// control action updates the control on screen and then runs its event
// callback, as a host does after the user changed or pressed it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/panel_controls.h"

namespace emu {

struct Panel;

// Buttons and areas.
void pressControl(Control &control);
// Edit fields take the text as it is; number fields take an optionally
// signed decimal integer (beyond the int range it sticks at the limit).
// False with `error` set when the text does not fit the field.
bool typeIntoControl(Control &control, const std::string &text, std::string &error);
void toggleControl(Control &control);

// The button goes down or up at panel coordinates (PAN_MOUSEBUTTON), or the
// pointer moves (PAN_MOUSEMOVE). While the button is held the qualifier word
// carries MOUSE_HELD; moves with the button up are reported without it.
void mouseButton(Panel &panel, bool down, int x, int y);
void mouseMove(Panel &panel, int x, int y);

// PAN_USERKEYS on key down, PAN_USERKEYUPS on key up.
void keyEvent(Panel &panel, bool down, uint32_t keyCode);

} // namespace emu
