#include "web/base64.h"

namespace emu {

std::string base64(const uint8_t *bytes, size_t size) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += kDigits[group >> 6 & 63];
        text += kDigits[group & 63];
    }
    if (i < size) {
        uint32_t group = uint32_t{bytes[i]} << 16 | (i + 1 < size ? uint32_t{bytes[i + 1]} << 8 : 0u);
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += i + 1 < size ? kDigits[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

} // namespace emu
