// Whole-file reads with the checks every input gets.
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emu {

namespace {

const char *notRegular(const struct stat &status) {
    if (S_ISDIR(status.st_mode)) return "is a directory, not a regular file";
    if (S_ISFIFO(status.st_mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "is a device, not a regular file";
    if (!S_ISREG(status.st_mode)) return "is not a regular file";
    return nullptr;
}

} // namespace

bool readInputFile(const std::string &path, std::string &bytes, std::string &error, uint64_t limit) {
    auto fail = [&](const std::string &reason) {
        error = path + ": " + reason;
        return false;
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail(std::string("cannot open: ") + std::strerror(errno));
    if (const char *why = notRegular(status)) return fail(why);
    // Without blocking, in case it was swapped for a FIFO since the stat.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot open: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &status) != 0) return fail(std::string("cannot read: ") + std::strerror(errno));
    if (const char *why = notRegular(status)) return fail(why);
    auto size = static_cast<uint64_t>(status.st_size);
    if (size > limit)
        return fail("a file of " + std::to_string(size) + " bytes; inputs are limited to " + std::to_string(limit) +
                    " bytes");
    std::string read(static_cast<size_t>(size), '\0');
    size_t got = 0;
    while (got < read.size()) {
        ssize_t step = ::read(fd, read.data() + got, read.size() - got);
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
        if (step == 0) break; // the file shrank since the stat
        got += static_cast<size_t>(step);
    }
    read.resize(got);
    bytes = std::move(read);
    return true;
}

} // namespace emu
