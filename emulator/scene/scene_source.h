// Where a scene reader gets its bytes: a file read a piece at a time, or
// bytes in memory, behind one callback.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace emu {

// The bytes of a scene in order, as a file gives them: fills up to `room`
// bytes at `into` and sets `got`, 0 at the end; false with `error`, the whole
// message, when they cannot be had.
using SceneSource = std::function<bool(char *into, size_t room, size_t &got, std::string &error)>;

// The bytes of a scene already in memory, which must outlive the source.
inline SceneSource memorySource(std::string_view bytes) {
    return [bytes, at = size_t{0}](char *into, size_t room, size_t &got, std::string &) mutable {
        got = std::min(room, bytes.size() - at);
        std::memcpy(into, bytes.data() + at, got);
        at += got;
        return true;
    };
}

} // namespace emu
