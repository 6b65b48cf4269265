// File replacement over the POSIX calls: a temporary beside the target,
// write, fsync, then into the target's place, and the folder flushed. The
// target itself is only ever looked at with lstat and stat, never opened, so
// a FIFO cannot block and a device is never written.
//
// Where the system has unnamed files (Linux's O_TMPFILE) the temporary gets
// a name only once complete, so not even a killed host leaves one behind.
// Elsewhere it is a hidden named file, and the host's SIGINT, SIGTERM and
// SIGHUP are held off in the writing thread until it is gone or renamed: the
// module never installs handlers of its own in the host. The umask is never
// touched (reading it means setting it, a race with the host's threads): a
// new file takes it from its creation with mode 0666, a replaced one gets
// the mode of the file it replaces.
#include "export/file_replace.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

struct ReplaceFile {
    int fd = -1;
    bool failed = false;
    bool replacing = false; // the target exists
    bool holding = false;   // the signals below are held since the named temporary was made
    sigset_t previous;      // the thread's signal mask before
    std::string target;
    std::string folder;    // the target's, its last '/' included; empty for the current one
    std::string temporary; // the named temporary; empty for one without a name
};

namespace {

constexpr char kTemporaryName[] = ".tessarune-XXXXXX";
constexpr int kNameAttempts = 100;

// Seen through a link, as scene saves see it: a link to a regular file is
// itself replaced by the new file, which takes the linked file's mode.
enum class Target { Missing, Regular, Refused };

Target inspectTarget(const char *target, mode_t &mode) {
    struct stat found {};
    if (::lstat(target, &found) != 0) return errno == ENOENT ? Target::Missing : Target::Refused;
    if (S_ISLNK(found.st_mode) && ::stat(target, &found) != 0) return Target::Refused; // dangling
    if (!S_ISREG(found.st_mode)) return Target::Refused;
    mode = found.st_mode & 07777;
    return Target::Regular;
}

void holdSignals(sigset_t &previous) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
}

void releaseSignals(const sigset_t &previous) { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

// Replaces the six X's that end `name` with letters unlikely to meet
// another's: the name is only taken with O_EXCL or link, never reused.
void fillName(std::string &name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long calls = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long value = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                               (static_cast<unsigned long long>(::getpid()) << 40) ^ (++calls * 0x9E3779B97F4A7C15ull);
    value = (value ^ (value >> 31)) * 0xBF58476D1CE4E5B9ull;
    value ^= value >> 29;
    for (size_t i = name.size() - 6; i < name.size(); ++i, value /= sizeof kLetters - 1)
        name[i] = kLetters[value % (sizeof kLetters - 1)];
}

int openNamed(ReplaceFile *file) {
    file->temporary = file->folder + kTemporaryName;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fillName(file->temporary);
        int fd = ::open(file->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

#if defined(O_TMPFILE)
// -1 with errno EOPNOTSUPP where no unnamed file can be made and named.
int openUnnamed(const ReplaceFile *file) {
    int fd = ::open(file->folder.empty() ? "." : file->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EISDIR || errno == EINVAL || errno == ENOSYS) errno = EOPNOTSUPP;
        return -1;
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    struct stat status {};
    if (::lstat(self, &status) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

int linkUnnamed(int fd, const char *to) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

// Linked as the target when there is none, else under a fresh name that is
// renamed over it with the signals held, so the name never outlives this.
bool placeUnnamed(ReplaceFile *file) {
    sigset_t previous;
    holdSignals(previous);
    bool placed = !file->replacing && linkUnnamed(file->fd, file->target.c_str()) == 0;
    if (!placed && (file->replacing || errno == EEXIST)) {
        std::string fresh = file->folder + kTemporaryName;
        int linked = -1;
        for (int attempt = 0; attempt < kNameAttempts && linked != 0; ++attempt) {
            fillName(fresh);
            linked = linkUnnamed(file->fd, fresh.c_str());
            if (linked != 0 && errno != EEXIST) break;
        }
        placed = linked == 0 && ::rename(fresh.c_str(), file->target.c_str()) == 0;
        if (linked == 0 && !placed) ::unlink(fresh.c_str());
    }
    releaseSignals(previous);
    return placed;
}
#else
int openUnnamed(const ReplaceFile *) {
    errno = EOPNOTSUPP;
    return -1;
}
bool placeUnnamed(ReplaceFile *) { return false; }
#endif

// Best effort: the rename is done, the folder's flush only makes it last.
void syncFolder(const ReplaceFile *file) {
    int folder = ::open(file->folder.empty() ? "." : file->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
#ifdef __APPLE__
    if (::fcntl(folder, F_FULLFSYNC) != 0) ::fsync(folder);
#else
    ::fsync(folder);
#endif
    ::close(folder);
}

void finish(ReplaceFile *file) {
    if (file->fd >= 0) ::close(file->fd);
    if (!file->temporary.empty()) ::unlink(file->temporary.c_str());
    if (file->holding) releaseSignals(file->previous);
    delete file;
}

} // namespace

ReplaceFile *beginReplace(const char *target) {
    if (target == nullptr || target[0] == '\0') return nullptr;
    mode_t mode = 0;
    Target found = inspectTarget(target, mode);
    if (found == Target::Refused) return nullptr;
    auto *file = new (std::nothrow) ReplaceFile;
    if (file == nullptr) return nullptr;
    try {
        file->target = target;
        size_t slash = file->target.rfind('/');
        if (slash != std::string::npos) file->folder = file->target.substr(0, slash + 1);
    } catch (const std::bad_alloc &) {
        delete file;
        return nullptr;
    }
    file->replacing = found == Target::Regular;
    file->fd = openUnnamed(file);
    if (file->fd < 0 && errno == EOPNOTSUPP) {
        holdSignals(file->previous);
        file->holding = true;
        try {
            file->fd = openNamed(file);
        } catch (const std::bad_alloc &) {
            file->fd = -1;
        }
        if (file->fd < 0) file->temporary.clear();
    }
    if (file->fd < 0 || (file->replacing && ::fchmod(file->fd, mode) != 0)) {
        finish(file);
        return nullptr;
    }
    return file;
}

bool writeReplace(ReplaceFile *file, const void *data, size_t size) {
    const char *bytes = static_cast<const char *>(data);
    while (size > 0 && !file->failed) {
        ssize_t written = ::write(file->fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            file->failed = true;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return !file->failed;
}

bool commitReplace(ReplaceFile *file) {
#ifdef __APPLE__
    // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC asks
    // the drive to write it, where the file system supports it.
    bool complete = !file->failed && (::fcntl(file->fd, F_FULLFSYNC) == 0 || ::fsync(file->fd) == 0);
#else
    bool complete = !file->failed && ::fsync(file->fd) == 0;
#endif
    if (complete && file->temporary.empty()) {
        complete = placeUnnamed(file);
    } else if (complete) {
        int closed = ::close(file->fd);
        file->fd = -1;
        complete = closed == 0 && ::rename(file->temporary.c_str(), file->target.c_str()) == 0;
        if (complete) file->temporary.clear();
    }
    if (complete) syncFolder(file);
    finish(file);
    return complete;
}

void abandonReplace(ReplaceFile *file) { finish(file); }
