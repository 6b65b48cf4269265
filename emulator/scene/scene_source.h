// Where a scene reader gets its bytes: a file read a piece at a time, or
// bytes in memory, behind one callback.
#pragma once

#include <functional>
#include <string>

namespace emu {

// The bytes of a scene in order, as a file gives them: fills up to `room`
// bytes at `into` and sets `got`, 0 at the end; false with `error`, the whole
// message, when they cannot be had.
using SceneSource = std::function<bool(char *into, size_t room, size_t &got, std::string &error)>;

} // namespace emu
