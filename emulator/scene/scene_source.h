// Where a scene reader gets its bytes: a file read a piece at a time, or
// bytes in memory, behind one callback; or bytes held in place.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace emu {

// The bytes of a scene in order, as a file gives them: fills up to `room`
// bytes at `into` and sets `got`, 0 at the end; false with `error`, the whole
// message, when they cannot be had.
using SceneSource = std::function<bool(char *into, size_t room, size_t &got, std::string &error)>;

// Bytes that stay where they are for as long as something holds `keeper`:
// a mapped file, or a buffer of their own.
struct HeldBytes {
    std::shared_ptr<const void> keeper;
    std::string_view bytes;
    // A private mapping of a file: pages handed back to the system are read
    // from the file again when next touched, so a reader may hand back what
    // it has read.
    bool mapped = false;
};

// A held copy of `bytes`.
inline HeldBytes heldCopy(std::string_view bytes) {
    auto copy = std::make_shared<const std::string>(bytes);
    return {copy, *copy};
}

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
