// The smoke host's fixed scene and the global services that answer from it.
// Linux and Windows builds of the host hold the same scene, so the module
// must give both the same saved block and the same exported file.
#pragma once

#include <string>
#include <vector>

#include "lwmodule.h"

// The file name the save requester answers, in the host's bytes; the module
// appends ".xml". By default "表テスト" in Shift_JIS (the code page of a
// Japanese Windows), whose first character's second byte is the byte of '\'.
extern std::string exportName;

// Set before the module is activated: where the export goes.
extern std::string contentDirectory;
// What the module did through the services: commands it ran, errors it
// showed.
extern std::vector<std::string> commandsRun;
extern std::vector<std::string> errorsShown;

// Items the user has selected in Layout, by their 32-bit IDs.
void selectItems(const std::vector<unsigned> &ids);

// The host's GlobalFunc: every service the module asks for, by name; null
// for a name it does not offer.
void *smokeGlobal(const char *serviceName, int useCode);
