// The ptrace loop and the seccomp filter behind interruptAt.
#include "interrupted_child.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace testchild {

namespace {

// Where the tracee's descriptor `fd` leads ("/dir/#123 (deleted)" for a
// file without a name).
std::string descriptorPath(pid_t child, uint64_t fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(child), static_cast<unsigned long long>(fd));
    char target[PATH_MAX];
    // readlink adds no closing NUL, so the length it returns bounds the string. A failure gives an
    // empty path, which inFolder then turns down.
    ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

// The NUL-ended string at `address` in the tracee.
std::string tracedString(pid_t child, uint64_t address) {
    char mem[64];
    std::snprintf(mem, sizeof mem, "/proc/%d/mem", static_cast<int>(child));
    int fd = ::open(mem, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char piece[256];
    // One read may stop short, so each round goes on from the bytes already gathered until a NUL
    // turns up. An unreadable address ends the loop with what was read so far.
    while (text.size() < PATH_MAX) {
        ssize_t got = ::pread(fd, piece, sizeof piece, static_cast<off_t>(address + text.size()));
        if (got <= 0) break;
        std::string_view read(piece, static_cast<size_t>(got));
        size_t end = read.find('\0');
        text.append(read.substr(0, end));
        if (end != std::string_view::npos) break;
    }
    ::close(fd);
    return text;
}

// Compares text only: with the folder "/tmp/a", the path "/tmp/a/x" counts, while "/tmp/ab" and
// "/tmp/a" itself do not. The folder must come without a trailing slash.
bool inFolder(const std::string &path, const std::string &folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

bool among(uint64_t nr, std::initializer_list<long> calls) {
    // A negative number would become a huge one in the cast, so it is passed over.
    for (long call : calls)
        if (call >= 0 && nr == static_cast<uint64_t>(call)) return true;
    return false;
}

// The file the call at this entry works on, when it marks `moment`.
bool marks(pid_t child, const __ptrace_syscall_info &info, Moment moment, std::string &file) {
    const uint64_t nr = info.entry.nr;
    const uint64_t *args = info.entry.args;
    switch (moment) {
    case Moment::FirstWrite:
        if (nr != SYS_write) return false;
        file = descriptorPath(child, args[0]);
        return true;
    case Moment::Flush:
        if (nr != SYS_fsync) return false;
        file = descriptorPath(child, args[0]);
        return true;
    case Moment::Link:
        // linkat takes the old directory, old name, new directory and new name, so args[3] is the
        // name being made. It is not resolved against the directory descriptor, so a relative name
        // does not pass inFolder.
        if (nr != SYS_linkat) return false;
        file = tracedString(child, args[3]);
        return true;
    case Moment::Rename:
#if defined(SYS_rename)
        // Some architectures have no plain rename call. Where there is one, the new name is its
        // second argument.
        if (nr == SYS_rename) {
            file = tracedString(child, args[1]);
            return true;
        }
#endif
        if (!among(nr, {SYS_renameat, SYS_renameat2})) return false;
        file = tracedString(child, args[3]);
        return true;
    }
    return false;
}

// Exit statuses of a child that could not be set up.
constexpr int kNoFilter = 125;
constexpr int kNoTrace = 126;

// Runs in the forked child and ends in exec or _exit, so it never returns into the test. The
// filter goes in before exec because it stays in force across it. The statuses kNoFilter and
// kNoTrace tell interruptAt which step failed.
[[noreturn]] void runChild(const std::vector<std::string> &argv, Temporaries temporaries, const std::string &output) {
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(124);
    if (temporaries == Temporaries::NamedOnly && !refuseUnnamedFiles()) ::_exit(kNoFilter);
    // The leak check at exit would attach to the tracee, which ptrace forbids.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    // Once traced, the child stops itself, which gives the parent a stop at which to set its
    // options before the command starts.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNoTrace);
    ::raise(SIGSTOP);
    ::execv(args[0], args.data());
    ::_exit(127);
}

} // namespace

const char *momentName(Moment moment) {
    switch (moment) {
    case Moment::FirstWrite: return "first write";
    case Moment::Flush: return "flush";
    case Moment::Link: return "link";
    case Moment::Rename: return "rename";
    }
    return "?";
}

Interrupted interruptAt(const std::vector<std::string> &argv, const std::string &folder, Moment moment, int signal,
                        Temporaries temporaries, const std::string &output) {
    Interrupted result;
    pid_t child = ::fork();
    if (child == 0) runChild(argv, temporaries, output);
    if (child < 0) return result;
    int status = 0;
    // The first report must be the child's own SIGSTOP. An exit here means that the setup failed,
    // and the status says where.
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        result.status = status;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoTrace) result.unavailable = "ptrace is not permitted here";
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter)
            result.unavailable = "a seccomp filter cannot be installed here";
        return result;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void *>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
    int deliver = 0;
    while (true) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void *>(static_cast<long>(deliver)));
        // Cleared at once so that a signal is passed on a single time.
        deliver = 0;
        if (::waitpid(child, &status, 0) != child) break;
        // The command ended before the moment came, so `reached` stays false.
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            result.status = status;
            return result;
        }
        // PTRACE_O_TRACESYSGOOD adds 0x80 to the signal of a system call stop, which sets it apart
        // from a plain SIGTRAP.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal of the child's own goes on to it; exec and the first stop do not.
            if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) deliver = WSTOPSIG(status);
            continue;
        }
        // Each call stops the child on entry and again on exit. Only the entry is wanted: the
        // arguments are there and the kernel has not yet carried out the call.
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void *>(sizeof info), &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        std::string file;
        if (!marks(child, info, moment, file) || !inFolder(file, folder)) continue;
        result.reached = true;
        result.stopped = std::string(momentName(moment)) + " of " + file;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            result.entries.push_back(entry.path().filename().string());
        // The directory is listed in no fixed order, so the names are sorted to compare equally on
        // every run.
        std::sort(result.entries.begin(), result.entries.end());
        ::kill(child, signal);
        ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
        break;
    }
    ::waitpid(child, &status, 0);
    result.status = status;
    return result;
}

bool refuseUnnamedFiles() {
    // O_TMPFILE is O_DIRECTORY and a bit of its own; the filter looks at that bit.
    constexpr unsigned kUnnamed = O_TMPFILE & ~O_DIRECTORY;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The filter loads 32-bit words but arguments are 64 bits wide. The flags of openat, its third
    // argument, sit in the low half, whose offset depends on the byte order.
    constexpr unsigned kFlagsLow = offsetof(struct seccomp_data, args[2]);
#else
    constexpr unsigned kFlagsLow = offsetof(struct seccomp_data, args[2]) + 4;
#endif
    // Jumps count the instructions to skip. A call other than openat skips three and lands on
    // ALLOW; an openat with the bit set skips one, past ALLOW, to the error. O_DIRECTORY alone
    // must pass, or ordinary directory opens would fail too.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLow),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kUnnamed),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kUnnamed, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without no_new_privs the kernel refuses a filter from an unprivileged process, so it is set
    // first.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

int currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line "Umask:", a tab and "0022" is cut after the colon; stol skips the tab and reads
    // octal, giving 18.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<int>(std::stol(line.substr(6), nullptr, 8));
    return -1;
}

} // namespace testchild
