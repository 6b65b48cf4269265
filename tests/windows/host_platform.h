// What the smoke host needs of its platform: loading the module and writing
// bytes to standard output unchanged. One source per platform implements it.
#pragma once

#include "lwmodule.h"

// Loads the module at `path` (bytes in the platform's own encoding) and
// returns its `_mod_descrip`; null with a message on stderr when the file
// cannot be loaded or exports no descriptor. The module stays loaded.
ModuleDescriptor *loadModuleDescriptor(const char *path);

// Standard output passes bytes as they are: no line end is translated.
void useBinaryOutput();
