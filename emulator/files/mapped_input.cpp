// Read-only private mappings of input files.
#include "files/mapped_input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emu {

namespace {

// Maps an input file into memory and can later tell whether the file on disk still matches the
// mapping. The mapping step records the file's size and modification time, and the later check
// compares a fresh fstat with that record, so both go through the same conversion to nanoseconds.
// A separate SIGBUS handler, installed by its own call, deals with reads past an end that has
// since moved.
int64_t modifiedAt(const struct stat &status) {
#if defined(__APPLE__)
    const struct timespec &at = status.st_mtimespec;
#else
    const struct timespec &at = status.st_mtim;
#endif
    return static_cast<int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec;
}

} // namespace

std::shared_ptr<const MappedInput> MappedInput::map(int fd, uint64_t size, const std::string &path,
                                                    std::string &error) {
    auto fail = [&](const char *what) {
        error = path + ": cannot map: " + what;
        return nullptr;
    };
    if (size == 0) return fail("the file is empty");
    struct stat status {};
    if (::fstat(fd, &status) != 0) return fail(std::strerror(errno));
    if (static_cast<uint64_t>(status.st_size) < size) return fail("the file was cut short");
    // The duplicate lets the caller close `fd` at once, and it stays on the same open file even if
    // the path is later replaced.
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return fail(std::strerror(errno));
    void *data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, own, 0);
    if (data == MAP_FAILED) {
        // Saved first, as close may overwrite errno.
        int why = errno;
        ::close(own);
        return fail(std::strerror(why));
    }
#if defined(MADV_SEQUENTIAL)
    ::madvise(data, static_cast<size_t>(size), MADV_SEQUENTIAL);
#endif
    std::shared_ptr<MappedInput> mapped(new MappedInput());
    mapped->data_ = static_cast<const char *>(data);
    mapped->size_ = static_cast<size_t>(size);
    mapped->fd_ = own;
    // `status` was taken before the mmap, so a write between the two already counts as a change.
    mapped->modified_ = modifiedAt(status);
    mapped->fileSize_ = static_cast<uint64_t>(status.st_size);
    mapped->path_ = path;
    return mapped;
}

MappedInput::~MappedInput() {
    ::munmap(const_cast<char *>(data_), size_);
    ::close(fd_);
}

bool MappedInput::unchanged() const {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 && static_cast<uint64_t>(status.st_size) == fileSize_ &&
           modifiedAt(status) == modified_;
}

namespace {

// Keeps to calls that are allowed inside a signal handler: write and _exit, with a static message
// and no allocation.
extern "C" void cutShort(int signal, siginfo_t *info, void *) {
    if (info != nullptr && info->si_code == BUS_ADRERR) {
        static const char message[] =
            "tessarune: an input file was cut short on disk while it was in use; the command stopped\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(1);
    }
    // SIGBUS stays blocked until the handler returns, so the raised signal then ends the process
    // by the default action.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

} // namespace

void reportCutShortInputs() {
    struct sigaction report {};
    report.sa_sigaction = cutShort;
    report.sa_flags = SA_SIGINFO;
    sigemptyset(&report.sa_mask);
    ::sigaction(SIGBUS, &report, nullptr);
}

} // namespace emu
