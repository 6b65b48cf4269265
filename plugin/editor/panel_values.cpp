/*
 * Passes integers, pointers and text to and from panel controls through file-wide LWValue records,
 * which each call refills, so calls must not overlap.
 */
#include "editor/panel_values.h"

#include "model/picker.h"

LWPanControlDesc controlDesc{};
LWValue intValue{};
LWValue textValue{};

int getControlInt(LWControl *control, int tag) {
    intValue.intv = LWValInt{LWT_INTEGER, 0, nullptr};
    control->get(control, tag, &intValue);
    return intValue.intv.value;
}

void setControlInt(LWControl *control, int tag, int value) {
    intValue.intv = LWValInt{LWT_INTEGER, value, nullptr};
    control->set(control, tag, &intValue);
}

void setControlValue(LWControl *control, int value) { setControlInt(control, CTL_VALUE, value); }

void setControlPointer(LWControl *control, int tag, void *pointer) {
    // The pointer travels in the third member, with the integer left at 0.
    intValue.intv = LWValInt{LWT_INTEGER, 0, pointer};
    control->set(control, tag, &intValue);
}

void setControlText(LWControl *control, char *buffer) {
    textValue.str = LWValString{LWT_STRING, buffer, kNameSize};
    control->set(control, CTL_VALUE, &textValue);
}

// The control is told the buffer holds kNameSize bytes, so a smaller one could be overrun.
void getControlText(LWControl *control, char *buffer) {
    textValue.str = LWValString{LWT_STRING, buffer, kNameSize};
    control->get(control, CTL_VALUE, &textValue);
}
