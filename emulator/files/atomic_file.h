// Every file the emulator writes is written by replacement: the bytes go to a
// new temporary file beside the target, which is flushed to disk and put in
// the target's place only once complete, so that a failed write (no
// permission, a full disk, a file size limit) leaves the old file as it was
// and no temporary behind. Only a regular file is replaced, or a symbolic
// link to one (the link itself is then replaced); a directory, a FIFO, a
// device or a link to anything else is refused and never opened.
//
// Where the file system allows it (Linux's O_TMPFILE) the temporary has no
// name until it is complete, so nothing is left even when the process is
// killed outright: it is then linked as the target, or, when there is one,
// under a fresh name that is at once renamed over it. Elsewhere the
// temporary is a named file, and SIGINT, SIGTERM and SIGHUP remove every
// such file in flight before the process ends by the signal as it would
// have (only where the signal still has its default action).
//
// The system calls go through a table a test can change, to make one of them
// fail the way a full disk or a refused rename does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace emu {

struct FileSystemCalls {
    // Creates the temporary for `pathTemplate`, a path beside the target
    // ending in "XXXXXX", with mode 0666 less the umask. For a file without
    // a name the template is emptied; otherwise the X's become its name.
    int (*makeTemporary)(char *pathTemplate);
    ssize_t (*write)(int fd, const void *data, size_t size); // write
    int (*sync)(int fd);                                     // fsync, of the file and then of its folder
    int (*rename)(const char *from, const char *to);         // rename
    int (*link)(int fd, const char *to);                     // gives a file without a name the name `to`
};

// The calls in use; tests may change them and restore `systemFileCalls()`.
FileSystemCalls &fileSystemCalls();
FileSystemCalls systemFileCalls();

// The two kinds of temporary the system's `makeTemporary` chooses between:
// without a name where the file system has them, else a named one.
int makeUnnamedTemporary(char *pathTemplate);
int makeNamedTemporary(char *pathTemplate);

// One file being replaced, written in pieces. Errors read "PATH: reason";
// after any failure the temporary is gone and the target untouched, but for
// the last step: a folder that cannot be flushed after the new file took
// the target's place is reported too. A new file gets mode 0666 less the
// umask (given at its creation, never read), a replaced one keeps its mode.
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
    // Writes what is buffered, flushes to disk, puts the file in the
    // target's place and flushes the folder.
    bool commit(std::string &error);
    // Removes the temporary; the target is untouched.
    void abandon();

  private:
    bool writeAll(std::string_view bytes);
    bool flushBuffer();
    bool fail(const std::string &what, int code);
    bool placeUnnamed(std::string &error);
    bool syncFolder(std::string &error);

    std::string target_;
    std::string temporary_; // the named temporary; empty for one without a name
    int fd_ = -1;
    bool replacing_ = false; // the target exists
    mode_t mode_ = 0;        // of the file replaced
    int slot_ = -1;          // of the named temporary in the signals' clean-up list
    std::string buffer_;
    std::string error_;         // the first failure, for commit
    uint64_t size_ = 0;         // bytes written so far
    uint64_t handedToDisk_ = 0; // of which writing to disk has been started
};

// The whole of `bytes` as the new contents of `path`.
bool replaceFile(const std::string &path, std::string_view bytes, std::string &error);

} // namespace emu
