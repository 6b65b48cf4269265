// What the smoke host needs of its platform: the program's arguments, files
// named by them, names in the host's bytes, loading the module, and bytes to
// standard output unchanged. One source per platform implements it and holds
// the entry point.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lwmodule.h"

// The smoke host proper, called by the platform's entry point with the
// arguments in UTF-8 (on Windows from the wide command line, so that any
// name arrives whole; on Linux as they came).
int smokeMain(const std::vector<std::string> &arguments);

// Opens the file an argument names, as fopen does.
std::FILE *openNamedFile(const std::string &argument, const char *mode);

// An argument as the host hands names to the module: in the ANSI code page
// on Windows (Layout's bytes), unchanged elsewhere. False when a character
// has no form there.
bool toHostBytes(const std::string &argument, std::string &bytes);

// Loads the module an argument names and returns its `_mod_descrip`; null
// with a message on stderr when the file cannot be loaded or exports no
// descriptor. The module stays loaded.
ModuleDescriptor *loadModuleDescriptor(const std::string &argument);

// Standard output passes bytes as they are: no line end is translated.
void useBinaryOutput();
