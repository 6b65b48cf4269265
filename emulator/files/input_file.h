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

// The same checks for a file read in pieces: `fd` is then open (the
// caller's to close) and `size` is what the file held when it was opened,
// the most a reader should take from it.
bool openInputFile(const std::string &path, int &fd, uint64_t &size, std::string &error,
                   uint64_t limit = kMaxInputBytes);

// Up to `room` bytes of an open input from `offset` on; `got` is 0 at its
// end. False with `error` as "PATH: reason".
bool readInputAt(int fd, uint64_t offset, char *into, size_t room, size_t &got, const std::string &path,
                 std::string &error);

} // namespace emu
