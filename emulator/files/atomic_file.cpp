// Atomic file replacement over the system calls in `fileSystemCalls()`, and
// the signal handlers that remove named temporaries in flight.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace emu {

namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr int kNameAttempts = 100;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What a target that exists is, when it is not a regular file; null for one.
const char *otherKind(const struct stat &status) {
    if (S_ISREG(status.st_mode)) return nullptr;
    if (S_ISDIR(status.st_mode)) return "a directory";
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    return "not a regular file";
}

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters or digits, different on every call: the names are only
// claimed with O_EXCL, so they need to be unlikely to meet, not secret.
void fillName(char *six) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> calls{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t value = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                     (static_cast<uint64_t>(::getpid()) << 40) ^ (calls.fetch_add(1) * 0x9E3779B97F4A7C15u);
    value = (value ^ (value >> 31)) * 0xBF58476D1CE4E5B9u;
    value ^= value >> 29;
    for (int i = 0; i < 6; ++i, value /= sizeof kLetters - 1) six[i] = kLetters[value % (sizeof kLetters - 1)];
}

// The named temporaries in flight, for the signal handler: a slot is read
// by the handler only once its path is whole.
enum SlotState : int { kFree, kFilling, kLive };
struct InFlight {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
InFlight inFlight[32];

extern "C" void removeInFlight(int signal) {
    int code = errno;
    for (InFlight &slot : inFlight)
        if (slot.state.load(std::memory_order_acquire) == kLive) ::unlink(slot.path);
    // Then the default action, raised again: it is taken once this returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
    errno = code;
}

// Only a signal still at its default action gets the handler: one ignored
// (nohup) or handled by the program stays as it is.
void installCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kCleanedSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0) continue;
            if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction cleanup {};
            cleanup.sa_handler = removeInFlight;
            sigemptyset(&cleanup.sa_mask);
            for (int other : kCleanedSignals) sigaddset(&cleanup.sa_mask, other);
            cleanup.sa_flags = SA_RESTART;
            ::sigaction(signal, &cleanup, nullptr);
        }
    });
}

// -1 when the path is too long or every slot is taken: that file is then
// not removed by a signal.
int rememberInFlight(const std::string &path) {
    if (path.size() >= PATH_MAX) return -1;
    for (size_t i = 0; i < std::size(inFlight); ++i) {
        int expected = kFree;
        if (!inFlight[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(inFlight[i].path, path.c_str(), path.size() + 1);
        inFlight[i].state.store(kLive, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void forgetInFlight(int &slot) {
    if (slot >= 0) inFlight[slot].state.store(kFree, std::memory_order_release);
    slot = -1;
}

// The cleaned signals held off in this thread for a few calls, so that a
// name is never made or taken away unseen by the handler.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kCleanedSignals) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t previous_;
};

// Where the file system has no unnamed files (or a kernel has no O_TMPFILE).
bool noUnnamedFiles(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL || code == ENOSYS; }

int makeTemporaryFile(char *pathTemplate) {
    int fd = makeUnnamedTemporary(pathTemplate);
    if (fd >= 0 || !noUnnamedFiles(errno)) return fd;
    return makeNamedTemporary(pathTemplate);
}

// Through /proc, which needs no privilege; AT_EMPTY_PATH needs
// CAP_DAC_READ_SEARCH.
int linkUnnamed(int fd, const char *to) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0) return 0;
    int code = errno;
#if defined(AT_EMPTY_PATH)
    if (code != EEXIST && ::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return 0;
#endif
    errno = code;
    return -1;
}

} // namespace

int makeUnnamedTemporary(char *pathTemplate) {
#if defined(O_TMPFILE)
    int fd = ::open(folderOf(pathTemplate).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // Without /proc (and without privilege) it could never get its name.
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    struct stat status {};
    if (::lstat(self, &status) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    pathTemplate[0] = '\0';
    return fd;
#else
    (void)pathTemplate;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// As mkstemp, but created with mode 0666 so that the umask applies.
int makeNamedTemporary(char *pathTemplate) {
    size_t length = std::strlen(pathTemplate);
    if (length < 6 || std::strcmp(pathTemplate + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fillName(pathTemplate + length - 6);
        int fd = ::open(pathTemplate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

FileSystemCalls systemFileCalls() {
    return {
        .makeTemporary = makeTemporaryFile,
        .write = ::write,
#ifdef __APPLE__
        // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC
        // asks the drive to write it, where the file system supports it.
        .sync = [](int fd) { return ::fcntl(fd, F_FULLFSYNC) == 0 ? 0 : ::fsync(fd); },
#else
        .sync = ::fsync,
#endif
        .rename = ::rename,
        .link = linkUnnamed,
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
    replacing_ = ::lstat(target.c_str(), &link) == 0;
    struct stat old = link;
    const char *kind = nullptr;
    if (replacing_ && S_ISLNK(link.st_mode))
        kind = ::stat(target.c_str(), &old) != 0 ? "a symbolic link to nothing"
               : otherKind(old) != nullptr       ? "a symbolic link to something other than a regular file"
                                                 : nullptr;
    else if (replacing_)
        kind = otherKind(old);
    if (kind != nullptr) {
        error = target + ": cannot replace: is " + kind + "; only a regular file is replaced";
        return false;
    }
    mode_ = old.st_mode & 07777;

    std::string pattern = target + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int code = 0;
    {
        SignalsHeld held;
        fd_ = fileSystemCalls().makeTemporary(name.data());
        code = errno;
        if (fd_ >= 0 && name[0] != '\0') {
            temporary_ = name.data();
            installCleanup();
            slot_ = rememberInFlight(temporary_);
        }
    }
    if (fd_ < 0) {
        fail("cannot create a temporary file beside it", code);
        error = error_;
        return false;
    }
    // A new file has its mode from the creation, the umask applied by the
    // system: the umask is never read, as reading it means setting it.
    if (replacing_ && ::fchmod(fd_, mode_) != 0) {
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
    if (temporary_.empty()) return placeUnnamed(error) && syncFolder(error);
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail("cannot close", errno);
        error = error_;
        return false;
    }
    int code = 0;
    {
        SignalsHeld held;
        if (fileSystemCalls().rename(temporary_.c_str(), target_.c_str()) != 0) {
            code = errno;
        } else {
            forgetInFlight(slot_);
            temporary_.clear();
        }
    }
    if (code != 0) {
        fail("cannot rename the temporary file over it", code);
        error = error_;
        return false;
    }
    return syncFolder(error);
}

// The finished file without a name becomes the target: linked as it when
// there is none, else linked under a fresh name renamed over it at once.
// Signals wait meanwhile, so that the fresh name never outlives the call.
bool AtomicFile::placeUnnamed(std::string &error) {
    auto refuse = [&](const char *what, int code) {
        fail(what, code);
        error = error_;
        return false;
    };
    SignalsHeld held;
    if (!replacing_) {
        if (fileSystemCalls().link(fd_, target_.c_str()) == 0) {
            abandon(); // only closes: the file now has its name
            return true;
        }
        // Made meanwhile by someone else: replaced as any other target.
        if (errno != EEXIST) return refuse("cannot link the temporary file in its place", errno);
    }
    std::string fresh = target_ + ".tmp-XXXXXX";
    int code = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && code == EEXIST; ++attempt) {
        fillName(fresh.data() + fresh.size() - 6);
        code = fileSystemCalls().link(fd_, fresh.c_str()) == 0 ? 0 : errno;
    }
    if (code != 0) return refuse("cannot link the temporary file beside it", code);
    abandon();
    if (fileSystemCalls().rename(fresh.c_str(), target_.c_str()) != 0) {
        code = errno;
        ::unlink(fresh.c_str());
        return refuse("cannot rename the temporary file over it", code);
    }
    return true;
}

// The rename lasts only once the folder is on disk too. A file system that
// cannot flush a folder (EINVAL) has nothing to flush.
bool AtomicFile::syncFolder(std::string &error) {
    int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return true; // a folder that cannot be read cannot be flushed; the file is in place
    int synced = fileSystemCalls().sync(folder);
    int code = errno;
    ::close(folder);
    if (synced == 0 || code == EINVAL || code == EROFS) return true;
    error = target_ + ": written, but its folder could not be flushed to disk: " + std::strerror(code);
    return false;
}

void AtomicFile::abandon() {
    int code = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forgetInFlight(slot_);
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
