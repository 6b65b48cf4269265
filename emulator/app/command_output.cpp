#include "app/command_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace emu {

std::string outputName(const std::string &path) { return isStandardOutput(path) ? "standard output" : path; }

CLI::Option *addQuietFlag(CLI::App *command, bool &quiet) {
    return command->add_flag("--quiet,-q", quiet, "print nothing on success (warnings and errors still go to stderr)");
}

void printSuccess(bool quiet, const std::string &line) {
    if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
}

bool writeStandardOutput(std::string_view bytes, bool binary, const char *what, std::string &error) {
    if (binary && isatty(STDOUT_FILENO)) {
        error = std::string("standard output is a terminal: the ") + what + " is not written there (redirect it)";
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        error = std::string("standard output: cannot write the ") + what + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace emu
