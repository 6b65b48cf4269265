#include "web/base64.h"

namespace emu {

char *base64Into(const uint8_t *bytes, size_t size, char *out) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= size; i += 3, out += 4) {
        uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out[0] = kDigits[group >> 18 & 63];
        out[1] = kDigits[group >> 12 & 63];
        out[2] = kDigits[group >> 6 & 63];
        out[3] = kDigits[group & 63];
    }
    if (i < size) {
        uint32_t group = uint32_t{bytes[i]} << 16 | (i + 1 < size ? uint32_t{bytes[i + 1]} << 8 : 0u);
        out[0] = kDigits[group >> 18 & 63];
        out[1] = kDigits[group >> 12 & 63];
        out[2] = i + 1 < size ? kDigits[group >> 6 & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

std::string base64(const uint8_t *bytes, size_t size) {
    std::string text(base64Size(size), '\0');
    base64Into(bytes, size, text.data());
    return text;
}

} // namespace emu
