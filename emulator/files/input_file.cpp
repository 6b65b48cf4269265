// Whole-file reads with the checks every input gets.
#include "files/input_file.h"

#include "files/page_advice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

bool openInputFile(const std::string &path, int &fd, uint64_t &size, std::string &error, uint64_t limit) {
    auto fail = [&](const std::string &reason) {
        error = path + ": " + reason;
        return false;
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail(std::string("cannot open: ") + std::strerror(errno));
    if (const char *why = notRegular(status)) return fail(why);
    // Without blocking, in case it was swapped for a FIFO since the stat.
    int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return fail(std::string("cannot open: ") + std::strerror(errno));
    auto refuse = [&](const std::string &reason) {
        ::close(opened);
        return fail(reason);
    };
    if (::fstat(opened, &status) != 0) return refuse(std::string("cannot read: ") + std::strerror(errno));
    if (const char *why = notRegular(status)) return refuse(why);
    size = static_cast<uint64_t>(status.st_size);
    if (size > limit)
        return refuse("a file of " + std::to_string(size) + " bytes; inputs are limited to " + std::to_string(limit) +
                      " bytes");
    fd = opened;
    return true;
}

bool readInputAt(int fd, uint64_t offset, char *into, size_t room, size_t &got, const std::string &path,
                 std::string &error) {
    while (true) {
        ssize_t step = ::pread(fd, into, room, static_cast<off_t>(offset));
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) {
            error = path + ": cannot read: " + std::strerror(errno);
            return false;
        }
        got = static_cast<size_t>(step);
        return true;
    }
}

namespace {

// The whole of an open input of `size` bytes (fewer if it shrank since).
bool readOpenInputFile(int fd, uint64_t size, const std::string &path, std::string &bytes, std::string &error) {
    // Grown a piece at a time: the zero fill of each piece meets the cache
    // lines the read then overwrites, rather than a second pass over memory.
    constexpr size_t kPiece = 256 << 10;
    std::string read;
    read.reserve(static_cast<size_t>(size));
    preferHugePages(read.data(), read.capacity());
    size_t got = 0;
    while (got < size) {
        read.resize(got + std::min<size_t>(kPiece, size - got));
        size_t step = 0;
        if (!readInputAt(fd, got, read.data() + got, read.size() - got, step, path, error)) return false;
        if (step == 0) break; // the file shrank since the stat
        got += step;
    }
    read.resize(got);
    bytes = std::move(read);
    return true;
}

} // namespace

bool readInputFile(const std::string &path, std::string &bytes, std::string &error, uint64_t limit) {
    int fd = -1;
    uint64_t size = 0;
    if (!openInputFile(path, fd, size, error, limit)) return false;
    bool read = readOpenInputFile(fd, size, path, bytes, error);
    ::close(fd);
    return read;
}

} // namespace emu
