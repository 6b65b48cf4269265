// File replacement over the POSIX calls: mkstemp beside the target, write,
// fsync, rename. The target itself is only ever looked at with lstat and
// stat, never opened, so a FIFO cannot block and a device is never written.
#include "export/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

struct ReplaceFile {
    int fd = -1;
    bool failed = false;
    std::string target;
    std::string temporary; // mkstemp's pattern, then the name it made
};

namespace {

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

// What a new file created with mode 0666 would get. umask can only be read
// by setting it, so it is put back at once.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A hidden name in the target's folder; beside the target rather than built
// on its name, so that a name near the length limit still gets a temporary.
std::string temporaryPattern(const std::string &target) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return folder + ".tessarune-XXXXXX";
}

void removeTemporary(ReplaceFile *file) {
    if (file->fd >= 0) ::close(file->fd);
    ::unlink(file->temporary.c_str());
    delete file;
}

} // namespace

ReplaceFile *beginReplace(const char *target) {
    if (target == nullptr || target[0] == '\0') return nullptr;
    mode_t mode = 0;
    switch (inspectTarget(target, mode)) {
    case Target::Refused: return nullptr;
    case Target::Missing: mode = newFileMode(); break;
    case Target::Regular: break;
    }
    auto *file = new (std::nothrow) ReplaceFile;
    if (file == nullptr) return nullptr;
    try {
        file->target = target;
        file->temporary = temporaryPattern(file->target);
    } catch (const std::bad_alloc &) {
        delete file;
        return nullptr;
    }
    file->fd = ::mkstemp(file->temporary.data());
    if (file->fd < 0) {
        delete file;
        return nullptr;
    }
    if (::fchmod(file->fd, mode) != 0) {
        removeTemporary(file);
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
    bool complete = !file->failed && ::fsync(file->fd) == 0;
    int closed = ::close(file->fd);
    file->fd = -1;
    complete = complete && closed == 0 && ::rename(file->temporary.c_str(), file->target.c_str()) == 0;
    if (!complete) {
        removeTemporary(file);
        return false;
    }
    delete file;
    return true;
}

void abandonReplace(ReplaceFile *file) { removeTemporary(file); }
