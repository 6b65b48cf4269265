// The export action: the host's save requester, the extension rule, and the
// "charSelectPanel" XML file of a picker.
#pragma once

#include "lwtypes.h"
#include "model/picker.h"

constexpr int kExportBufferSize = 260;

// Process-wide, empty at load. `exportDirectory` is filled from the host's
// "Content" directory while it is empty and then keeps whatever the requester
// leaves in it, from one request to the next.
extern char exportDirectory[kExportBufferSize];
extern char exportPattern[kExportBufferSize];
extern char exportFileName[kExportBufferSize];

// The host's save requester, titled "Export File", on `exportDirectory` with
// the pattern "*.xml". The chosen full name (`exportFileName`), or null when
// the user cancelled or the host has no requester.
const char *requestExportFile();

// Appends ".xml" in place when the name holds neither ".xml" nor ".XML"
// anywhere and is shorter than 256 bytes; `name` is a 260-byte buffer.
void addExportExtension(char *name);

// Writes the picker to `fileName`, placing each Tab's buttons with
// `layoutTab` first. An earlier file of that name is replaced only once the
// new one is complete. Failures are shown through the host's messages:
// "File create error" when the file cannot be created, "File write error"
// when writing it fails. True when the file was written.
bool exportPicker(Character *character, LWPanelID panel, const char *fileName);

// The editor's Export control: request a name, apply the extension rule,
// export. Nothing happens when the request is cancelled.
void runExportAction(Character *character, LWPanelID panel);
