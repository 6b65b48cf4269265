// Control values through the two shared records. A missing control, or a
// control without `get` or `set`, is skipped: a read answers 0 or leaves
// the buffer as it was.
#include "host/panel_values.h"

#include "model/picker.h"

LWPanControlDesc controlDesc{};
LWValue intValue{};
LWValue textValue{};

namespace {

void getValue(LWControl *control, int tag, LWValue *value) {
    if (control != nullptr && control->get != nullptr) control->get(control, tag, value);
}

void setValue(LWControl *control, int tag, LWValue *value) {
    if (control != nullptr && control->set != nullptr) control->set(control, tag, value);
}

} // namespace

int getControlInt(LWControl *control, int tag) {
    intValue.intv = LWValInt{LWT_INTEGER, 0, nullptr};
    getValue(control, tag, &intValue);
    return intValue.intv.value;
}

void setControlInt(LWControl *control, int tag, int value) {
    intValue.intv = LWValInt{LWT_INTEGER, value, nullptr};
    setValue(control, tag, &intValue);
}

void setControlValue(LWControl *control, int value) { setControlInt(control, CTL_VALUE, value); }

void setControlPointer(LWControl *control, int tag, void *pointer) {
    intValue.intv = LWValInt{LWT_INTEGER, 0, pointer};
    setValue(control, tag, &intValue);
}

void setControlText(LWControl *control, char *buffer) {
    textValue.str = LWValString{LWT_STRING, buffer, kNameSize};
    setValue(control, CTL_VALUE, &textValue);
}

void getControlText(LWControl *control, char *buffer) {
    textValue.str = LWValString{LWT_STRING, buffer, kNameSize};
    getValue(control, CTL_VALUE, &textValue);
}
