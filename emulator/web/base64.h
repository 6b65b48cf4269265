// Bytes as base64 text (RFC 4648, with padding), for pixels carried inside
// a JSON answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

// The length of the text for `size` bytes.
constexpr size_t base64Size(size_t size) { return (size + 2) / 3 * 4; }

// Writes the text of `bytes` at `out`, which holds base64Size(size) chars;
// answers the end of what was written. Answers that carry pixels are sized
// once and filled in place.
char *base64Into(const uint8_t *bytes, size_t size, char *out);

std::string base64(const uint8_t *bytes, size_t size);

} // namespace emu
