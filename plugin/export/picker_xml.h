// The "charSelectPanel" XML of a picker, produced through a write callback so
// that it can go to a file, to memory or to a test that makes a write fail.
#pragma once

#include <cstddef>

#include "lwtypes.h"
#include "model/picker.h"

// Receives the next `size` bytes of the file; false stops the writing.
using XmlWrite = bool (*)(void *context, const void *data, size_t size);

// Writes the picker, placing each Tab's buttons with `layoutTab` first. The
// bytes arrive in pieces of at most 1 MiB; after a write returns false no
// further write is made. True when every write succeeded.
bool writePickerXml(Character *character, LWPanelID panel, XmlWrite write, void *context);
