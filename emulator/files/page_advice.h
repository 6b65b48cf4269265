// Advice to the kernel about large buffers (Linux's madvise; nothing
// elsewhere). Huge pages where transparent huge pages are offered in
// "madvise" mode: filling a few hundred megabytes a 4 KiB page at a time
// costs more than reading the bytes into them. And pages handed back once
// their bytes are no longer wanted, so that they do not count twice in a
// peak.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace emu {

// The whole pages inside a buffer, for advice about them.
struct PageRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool empty() const { return end <= start; }
    void advise(int advice) const {
        if (!empty()) ::madvise(reinterpret_cast<void *>(start), end - start, advice);
    }
};

inline PageRange wholePages(const void *data, size_t size) {
    static const auto kPage = static_cast<uintptr_t>(::getpagesize());
    return {(reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1),
            (reinterpret_cast<uintptr_t>(data) + size) & ~(kPage - 1)};
}

// Asks for huge pages for the whole 2 MiB pages inside [data, data + size);
// a hint only, and nothing for buffers smaller than a few of them.
inline void preferHugePages(const void *data, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (size < 4 * kHugePage) return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Has another thread fault in the pages of [data, data + size), a new
// buffer this one is about to fill, so that the system's preparing of fresh
// memory (most of the cost of a first write to it) runs beside the filling
// instead of inside it. The pages' contents are not touched; a buffer freed
// meanwhile only makes the other thread's call fail.
inline void populateAside(void *data, size_t size) {
#if defined(MADV_POPULATE_WRITE)
    constexpr size_t kWorthIt = 16 << 20;
    PageRange pages = wholePages(data, size);
    if (size < kWorthIt || pages.empty()) return;
    try {
        std::thread([pages] { pages.advise(MADV_POPULATE_WRITE); }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the pages are faulted in as they are written.
    }
#else
    (void)data;
    (void)size;
#endif
}

// Faults in the pages of [data, data + size) now, without touching what
// they hold; for a thread of its own, beside others doing the same.
inline void populatePages(void *data, size_t size) {
#if defined(MADV_POPULATE_WRITE)
    wholePages(data, size).advise(MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

// Makes room for `count` elements, the new storage advised and populated as
// above.
template <typename T> void reserveLarge(std::vector<T> &values, size_t count) {
    if (count <= values.capacity()) return;
    values.reserve(count);
    preferHugePages(values.data(), values.capacity() * sizeof(T));
    populateAside(values.data() + values.size(), (values.capacity() - values.size()) * sizeof(T));
}

// Hands back the whole pages inside [data, data + size) of a private
// buffer, for bytes the owner will not read again: they read as zeros from
// then on (of a private mapping of a file: as the file holds them), and are
// memory again only when touched.
inline void handBackPages(char *data, size_t size) {
#if defined(MADV_DONTNEED)
    wholePages(data, size).advise(MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace emu
