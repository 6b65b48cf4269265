// What `render` and `run` share: a Layout session with the module loaded,
// and the session script a command was given, read and checked in full.
#pragma once

#include <string>

#include "loader/layout_host.h"
#include "script/session_script.h"

namespace emu {

bool startSession(LayoutHost &host, const std::string &contentDirectory, std::string &error);

// Tears the session down as Layout does on quit: instances first (the
// module destroys its panel with them), then any panel left behind.
void endSession(LayoutHost &host);

} // namespace emu
