// Bounds on what the emulator takes in: the largest file it reads, and how
// much of an offending word an error message quotes, so that a damaged or
// hostile input never makes a message (or a read) as large as itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emu {

// Every input file (scenes, scripts, object files) is refused above this
// size: 4 GiB less one byte, the largest a chunk or line offset can count.
constexpr uint64_t kMaxInputBytes = 0xffffffffull - 1;

// At most this many bytes of a word are quoted in a message.
constexpr size_t kMaxQuotedBytes = 80;

// `word` as a message quotes it: whole when short, else its first
// kMaxQuotedBytes bytes followed by "... (N bytes)".
inline std::string quotedWord(std::string_view word) {
    if (word.size() <= kMaxQuotedBytes) return std::string(word);
    return std::string(word.substr(0, kMaxQuotedBytes)) + "... (" + std::to_string(word.size()) + " bytes)";
}

} // namespace emu
