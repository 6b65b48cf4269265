// The module's calls into the host's "LWPanelServices": panels, their
// settings, drawing onto them and the display metrics. Without the service,
// or with an empty slot, a call does nothing and a query answers null (or
// the fallback it names).
#pragma once

#include "lwpanel.h"

// A new, closed panel with that title; null without `create`.
LWPanelID panelCreate(const char *title);
// A control added to the panel; null without `addControl` or panel.
LWControl *panelAddControl(LWPanelID panel, const char *typeName, LWPanControlDesc *desc, const char *label);
// One panel setting: geometry as a pointer to int, callbacks and user data
// as the pointer itself.
void panelSet(LWPanelID panel, int tag, void *value);
void panelOpen(LWPanelID panel, int flags);
void panelRedraw(LWPanelID panel, int drawMode);
void panelClose(LWPanelID panel);
void panelDestroy(LWPanelID panel);
void panelRGBBox(LWPanelID panel, int r, int g, int b, int x, int y, int w, int h);

// The host's display metrics; null without `dispMetrics`.
const LWDisplayMetrics *displayMetrics();
// `textHeight` of the display metrics; 14 without them.
int displayTextHeight();
// Width of the text in the panel font; 0 without `textWidth`. The text must
// not be null.
int textWidth(LWPanelID panel, const char *text);
