// The top of every command: runs its work, prints its error, and turns an
// allocation failure (a scene too large for the memory at hand) into an error
// naming the file being worked on instead of an abort.
#pragma once

#include <functional>
#include <string>

namespace emu {

// Runs `work`; on failure prints "tessarune COMMAND: error" to stderr and
// sets `exitCode` to 1. `input` names the file an allocation failure is
// reported against.
void runCommand(const char *command, const std::string &input, int &exitCode,
                const std::function<bool(std::string &error)> &work);

} // namespace emu
