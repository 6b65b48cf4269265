// Reading an input file whole, within bounds: only a regular file is read
// (a directory, FIFO or device is refused before it is opened, so nothing
// blocks or grows without end), and never more than the input size limit.
#pragma once

#include <cstdint>
#include <string>

#include "files/input_limits.h"

namespace emu {

// False with `error` as "PATH: reason". Allocation failure is not caught
// here: it reaches the command, which reports it with the file's name.
bool readInputFile(const std::string &path, std::string &bytes, std::string &error, uint64_t limit = kMaxInputBytes);

} // namespace emu
