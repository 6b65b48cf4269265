// Atomic file replacement over the system calls in `fileSystemCalls()`.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace emu {

namespace {

constexpr size_t kBufferSize = 1 << 16;

// What a target that exists is, when it is not a regular file; null for one.
const char *otherKind(const struct stat &status) {
    if (S_ISREG(status.st_mode)) return nullptr;
    if (S_ISDIR(status.st_mode)) return "a directory";
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    return "not a regular file";
}

} // namespace

FileSystemCalls systemFileCalls() {
    return {
        .makeTemporary = ::mkstemp,
        .write = ::write,
        .sync = ::fsync,
        .rename = ::rename,
    };
}

FileSystemCalls &fileSystemCalls() {
    static FileSystemCalls calls = systemFileCalls();
    return calls;
}

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::fail(const std::string &what, int code) {
    if (error_.empty()) error_ = target_ + ": " + what + (code != 0 ? std::string(": ") + std::strerror(code) : "");
    abandon();
    return false;
}

bool AtomicFile::open(const std::string &target, std::string &error) {
    abandon();
    target_ = target;
    error_.clear();
    buffer_.clear();
    size_ = handedToDisk_ = 0;
    // Only lstat and stat look at the target: a FIFO or device is never opened.
    struct stat link {};
    bool exists = ::lstat(target.c_str(), &link) == 0;
    struct stat old = link;
    const char *kind = nullptr;
    if (exists && S_ISLNK(link.st_mode))
        kind = ::stat(target.c_str(), &old) != 0 ? "a symbolic link to nothing"
               : otherKind(old) != nullptr       ? "a symbolic link to something other than a regular file"
                                                 : nullptr;
    else if (exists)
        kind = otherKind(old);
    if (kind != nullptr) {
        error = target + ": cannot replace: is " + kind + "; only a regular file is replaced";
        return false;
    }
    if (exists) {
        mode_ = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }

    std::string pattern = target + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = fileSystemCalls().makeTemporary(name.data());
    if (fd_ < 0) {
        fail("cannot create a temporary file beside it", errno);
        error = error_;
        return false;
    }
    temporary_ = name.data();
    if (::fchmod(fd_, mode_) != 0) {
        fail("cannot set the mode of the temporary file", errno);
        error = error_;
        return false;
    }
    return true;
}

// Large pieces go in steps, each handed to the disk as soon as it is
// written, so that the flush at the commit finds little left to do and the
// disk works while the rest is being made.
bool AtomicFile::writeAll(std::string_view bytes) {
    constexpr size_t kStep = 8 << 20;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t step = fileSystemCalls().write(fd_, bytes.data() + written, std::min(kStep, bytes.size() - written));
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return fail("cannot write", step == 0 ? EIO : errno);
        written += static_cast<size_t>(step);
        size_ += static_cast<uint64_t>(step);
#if defined(SYNC_FILE_RANGE_WRITE)
        if (size_ - handedToDisk_ >= kStep) {
            // Only a start: errors show in the flush at the commit.
            ::sync_file_range(fd_, static_cast<off_t>(handedToDisk_), static_cast<off_t>(size_ - handedToDisk_),
                              SYNC_FILE_RANGE_WRITE);
            handedToDisk_ = size_;
        }
#endif
    }
    return true;
}

bool AtomicFile::flushBuffer() {
    if (!writeAll(buffer_)) return false;
    buffer_.clear();
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (buffer_.size() + bytes.size() <= kBufferSize) {
        buffer_.append(bytes);
        return true;
    }
    if (!flushBuffer()) return false;
    if (bytes.size() < kBufferSize) {
        buffer_.append(bytes);
        return true;
    }
    return writeAll(bytes); // one large piece: written as it is, not copied
}

bool AtomicFile::commit(std::string &error) {
    if (fd_ < 0 || !flushBuffer()) {
        error = error_.empty() ? target_ + ": not open for writing" : error_;
        return false;
    }
    if (fileSystemCalls().sync(fd_) != 0) {
        fail("cannot flush to disk", errno);
        error = error_;
        return false;
    }
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail("cannot close", errno);
        error = error_;
        return false;
    }
    if (fileSystemCalls().rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail("cannot rename the temporary file over it", errno);
        error = error_;
        return false;
    }
    temporary_.clear();
    return true;
}

void AtomicFile::abandon() {
    int code = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    buffer_.clear();
    errno = code;
}

bool replaceFile(const std::string &path, std::string_view bytes, std::string &error) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    file.write(bytes);
    return file.commit(error);
}

} // namespace emu
