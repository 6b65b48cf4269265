// The file a writer made when it may add to the name it was given (the
// module's export appends an extension of its own): the folder's entries
// whose names begin with that name are marked before it writes, and the one
// that is new or changed afterwards is the file it wrote. A file replaced
// atomically is a new inode, so even the same bytes written again count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace emu {

struct WrittenFileWatch {
    struct Mark {
        uint64_t inode = 0, size = 0;
        int64_t modified = 0;
        bool operator==(const Mark &) const = default;
    };
    std::string folder; // "." for a bare name
    std::string stem;   // the given name's last part
    std::map<std::string, Mark> before;
};

// Marks the regular files beside `path` whose names begin with its last
// part; at most `maxEntries` entries of the folder are looked at.
WrittenFileWatch watchWrittenFile(const std::string &path, size_t maxEntries);

// The name (within the folder) of the newest file that is new or changed
// since `watch` was taken, or empty when there is none.
std::string writtenFileName(const WrittenFileWatch &watch, size_t maxEntries);

} // namespace emu
