// What every command writes besides its data: one success line on stderr
// (silenced by --quiet), and its file on standard output when it is named
// "-". Standard output carries only data (the file, the reports of info and
// check), so that `tessarune preview p.xml - > p.png` holds the PNG alone.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace emu {

// The file name that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";
inline bool isStandardOutput(const std::string &path) { return path == kStandardOutput; }

// How a success line names its output.
std::string outputName(const std::string &path);

// Adds --quiet,-q to `command`.
CLI::Option *addQuietFlag(CLI::App *command, bool &quiet);

// The one line a command prints on stderr when it is done, such as
// "picker exported: hero.xml".
void printSuccess(bool quiet, const std::string &line);

// Writes `bytes` to standard output. `binary` output (PNG, a binary scene)
// is refused when standard output is a terminal. False with `error` when it
// is refused or the write failed.
bool writeStandardOutput(std::string_view bytes, bool binary, const char *what, std::string &error);

} // namespace emu
