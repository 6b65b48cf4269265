// Bytes as base64 text (RFC 4648, with padding), for pixels carried inside
// a JSON answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

std::string base64(const uint8_t *bytes, size_t size);

} // namespace emu
