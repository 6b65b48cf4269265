// Untrusted text as messages echo it: in double quotes, at most
// kMaxQuotedBytes of it (input_limits.h), control bytes escaped, so that a
// 50 MB word or a name holding an escape sequence gives a short line that
// reads safely on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/input_limits.h"

namespace emu {

// The whole text with bytes below 0x20 and DEL escaped (\n, \r, \t, else
// \xHH): for a table that shows names in full. Bytes of 0x80 and above are
// kept, as names are Shift_JIS or Latin-1 bytes.
inline std::string escapedText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char byte : text) {
        unsigned char c = static_cast<unsigned char>(byte);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// The same, cut after kMaxQuotedBytes bytes of the text; `suffix` goes
// before the mark of a cut text, "... (N bytes)".
inline std::string boundedText(std::string_view text, std::string_view suffix = {}) {
    size_t shown = text.size() < kMaxQuotedBytes ? text.size() : kMaxQuotedBytes;
    std::string out = escapedText(text.substr(0, shown));
    out += suffix;
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// `"text"`, or `"text"... (N bytes)` for a text cut short, as above.
inline std::string quotedText(std::string_view text) { return "\"" + boundedText(text, "\""); }

} // namespace emu
