// What the commands share: a Layout session with the command's module
// loaded and its content directory set.
#pragma once

#include <string>

#include "session/session.h"

namespace emu {

// Loads the module (see defaultModulePath) into `session`; false with
// `error` naming the module file and why it did not load.
bool startSession(Session &session, const std::string &contentDirectory, std::string &error);

} // namespace emu
