// What the commands share: a Layout session with the command's module
// loaded and its content directory set.
#pragma once

#include <string>

#include "session/session.h"

namespace emu {

// Loads the module (see defaultModulePath) into `session`; false with
// `error` naming the module file and why it did not load. A session that
// opens panels (`drawn`) also needs the panel font: without it texts would
// be left out and buttons laid out at other widths, so its absence is an
// error instead.
bool startSession(Session &session, const std::string &contentDirectory, std::string &error, bool drawn = true);

// False with `error` saying why when `font` did not load.
bool fontLoaded(const Font &font, std::string &error);

} // namespace emu
