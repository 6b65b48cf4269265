// Every file the emulator writes is written by replacement: the bytes go to a
// new temporary file beside the target (a unique name from mkstemp), which is
// flushed to disk and renamed over the target only once complete, so that a
// failed write (no permission, a full disk, a file size limit) leaves the old
// file as it was and no temporary behind. Only a regular file is replaced, or
// a symbolic link to one (the link itself is then replaced); a directory, a
// FIFO, a device or a link to anything else is refused and never opened.
// The system calls go through a table a test can change, to make one of them
// fail the way a full disk or a refused rename does.
#pragma once

#include <sys/types.h>

#include <cstdint>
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

// One file being replaced, written in pieces. Errors read "PATH: reason";
// after any failure the temporary is gone and the target untouched. A new
// file gets mode 0666 less the umask, a replaced one keeps its mode.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile(); // abandons a file not committed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Checks the target and creates the temporary beside it.
    bool open(const std::string &target, std::string &error);
    // Buffered; false (with the reason kept for commit) once a write failed.
    bool write(std::string_view bytes);
    // Writes what is buffered, flushes to disk, renames over the target.
    bool commit(std::string &error);
    // Removes the temporary; the target is untouched.
    void abandon();

  private:
    bool writeAll(std::string_view bytes);
    bool flushBuffer();
    bool fail(const std::string &what, int code);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    mode_t mode_ = 0;
    std::string buffer_;
    std::string error_;         // the first failure, for commit
    uint64_t size_ = 0;         // bytes written so far
    uint64_t handedToDisk_ = 0; // of which writing to disk has been started
};

// The whole of `bytes` as the new contents of `path`.
bool replaceFile(const std::string &path, std::string_view bytes, std::string &error);

} // namespace emu
