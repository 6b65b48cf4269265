// A scene file split into lines. Scenes run to millions of short lines, so
// line ends are found 64 bytes at a time, one bit per byte, rather than with
// a search call per line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace emu {

// The '\n' bytes of a buffer from some place on, in order. Each answer
// clears one bit of the block's mask, so that where the next line ends does
// not wait on the work done with this one.
class LineEnds {
  public:
    LineEnds(std::string_view bytes, size_t from) : data_(bytes.data()), size_(bytes.size()) {
#if defined(__SSE2__)
        if (from < size_) load(from);
#else
        next_ = from;
#endif
    }

    // The next '\n', or the size of the buffer when there is none.
    size_t next() {
#if defined(__SSE2__)
        while (mask_ == 0) {
            if (blockEnd_ >= size_) return size_;
            load(blockEnd_);
        }
        size_t at = blockStart_ + static_cast<size_t>(__builtin_ctzll(mask_));
        mask_ &= mask_ - 1;
        return at;
#else
        const void *found = next_ < size_ ? std::memchr(data_ + next_, '\n', size_ - next_) : nullptr;
        size_t at = found == nullptr ? size_ : static_cast<size_t>(static_cast<const char *>(found) - data_);
        next_ = at + 1;
        return at;
#endif
    }

  private:
#if defined(__SSE2__)
    void load(size_t from) {
        blockStart_ = from;
        mask_ = 0;
        if (size_ - from >= 64) {
            blockEnd_ = from + 64;
            const __m128i newline = _mm_set1_epi8('\n');
            for (int part = 0; part < 4; ++part) {
                __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data_ + from + 16 * part));
                auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
                mask_ |= static_cast<uint64_t>(bits) << (16 * part);
            }
            return;
        }
        blockEnd_ = size_;
        for (size_t i = from; i < size_; ++i)
            if (data_[i] == '\n') mask_ |= 1ull << (i - from);
    }

    size_t blockStart_ = 0;
    size_t blockEnd_ = 0;
    uint64_t mask_ = 0; // bit i: byte blockStart_ + i is a '\n' not yet answered
#else
    size_t next_ = 0; // where the search goes on
#endif
    const char *data_;
    size_t size_;
};

// One line: its text, its ending, its number and its offset.
struct SceneLine {
    std::string_view text; // without the line ending
    std::string_view full; // with it
    size_t offset;
    int number;
};

// Calls `visit(line)` for every line of `bytes` from byte `from` on (a line
// start), numbering from `firstNumber`; stops when it answers false and then
// answers false itself. A line ends in "\n" or "\r\n"; the last one may have
// no ending. Offsets count from the start of `bytes`.
template <typename Visit> bool forEachLineFrom(std::string_view bytes, size_t from, int firstNumber, Visit visit) {
    LineEnds ends(bytes, from);
    size_t start = from;
    int number = firstNumber;
    while (start < bytes.size()) {
        size_t newline = ends.next();
        size_t next = newline == bytes.size() ? newline : newline + 1;
        size_t end = newline;
        if (end > start && bytes[end - 1] == '\r') end -= 1;
        const char *at = bytes.data() + start;
        if (!visit(SceneLine{std::string_view(at, end - start), std::string_view(at, next - start), start, number++}))
            return false;
        start = next;
    }
    return true;
}

template <typename Visit> bool forEachLine(std::string_view bytes, int firstNumber, Visit visit) {
    return forEachLineFrom(bytes, 0, firstNumber, visit);
}

} // namespace emu
