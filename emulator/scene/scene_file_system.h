// Replacing a file's contents safely: a temporary file beside the target,
// written, flushed to disk and renamed over the target only when all of that
// worked. The system calls go through a table a test can change, to make one
// of them fail the way a full disk or a refused rename does.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace emu {

struct FileSystemCalls {
    int (*makeTemporary)(char *pathTemplate);                // mkstemp
    ssize_t (*write)(int fd, const void *data, size_t size); // write
    int (*sync)(int fd);                                     // fsync
    int (*rename)(const char *from, const char *to);         // rename
};

// The calls in use; tests may change them and restore `systemFileCalls()`.
FileSystemCalls &fileSystemCalls();
FileSystemCalls systemFileCalls();

// False with `error` as "PATH: reason"; the old file is untouched then and no
// temporary file is left behind. A new file gets mode 0666 less the umask, a
// replaced one keeps its mode.
bool replaceFile(const std::string &path, std::string_view bytes, std::string &error);

} // namespace emu
