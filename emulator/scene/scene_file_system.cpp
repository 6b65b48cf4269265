// Atomic file replacement over the system calls in `fileSystemCalls()`.
#include "scene/scene_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace emu {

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

bool replaceFile(const std::string &path, std::string_view bytes, std::string &error) {
    const FileSystemCalls &calls = fileSystemCalls();
    auto fail = [&](const std::string &what, int code) {
        error = path + ": " + what + ": " + std::strerror(code);
        return false;
    };
    struct stat old {};
    bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) return fail("cannot replace", EINVAL);

    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = calls.makeTemporary(temporary.data());
    if (fd < 0) return fail("cannot create a temporary file beside it", errno);
    auto abandon = [&](const std::string &what) {
        int code = errno;
        ::close(fd);
        ::unlink(temporary.data());
        return fail(what, code);
    };

    mode_t mode = 0;
    if (replacing) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of the temporary file");

    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t step = calls.write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            if (step == 0) errno = EIO;
            return abandon("cannot write");
        }
        written += static_cast<size_t>(step);
    }
    if (calls.sync(fd) != 0) return abandon("cannot flush to disk");
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.data());
        return fail("cannot close", code);
    }
    if (calls.rename(temporary.data(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.data());
        return fail("cannot rename the temporary file over it", code);
    }
    return true;
}

} // namespace emu
