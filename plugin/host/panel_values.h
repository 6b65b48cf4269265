// The process-wide records through which values travel to and from the
// panel services, rewritten before each call, and the helpers that read and
// write control values through them.
#pragma once

#include "lwpanel.h"

extern LWPanControlDesc controlDesc;
extern LWValue intValue;  // type LWT_INTEGER; pointer settings ride in `intv.ptr`
extern LWValue textValue; // type LWT_STRING, buffer length 260

int getControlInt(LWControl *control, int tag);
void setControlInt(LWControl *control, int tag, int value);
void setControlValue(LWControl *control, int value);
void setControlPointer(LWControl *control, int tag, void *pointer);
// The control's text value goes to or comes from the 260-byte `buffer`.
void setControlText(LWControl *control, char *buffer);
void getControlText(LWControl *control, char *buffer);
