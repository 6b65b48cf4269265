#include "app/command_guard.h"

#include <cstdio>
#include <new>

namespace emu {

void runCommand(const char *command, const std::string &input, int &exitCode,
                const std::function<bool(std::string &error)> &work) {
    std::string error;
    bool done = false;
    try {
        done = work(error);
    } catch (const std::bad_alloc &) {
        error = input + ": out of memory while working on it";
    }
    if (done) return;
    std::fprintf(stderr, "tessarune %s: %s\n", command, error.c_str());
    exitCode = 1;
}

} // namespace emu
