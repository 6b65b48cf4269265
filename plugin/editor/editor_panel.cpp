// The editor panel. Not built yet: opening it does nothing.
#include "editor_panel.h"

LWError openEditorPanel(LWInstance) { return nullptr; }

void destroyEditorPanel() {}
