// Every way an output can fail, for each command that writes one (a scene
// by `convert`, the XML export by `export`, a PNG by `render`): the previous
// file is left byte for byte, no temporary file is left beside it, the
// command exits non-zero and says why. A link to a regular file is the one
// target that is replaced: the link gives way to the new file and the file
// it pointed at stays as it was. The cases that run as nobody run copies of
// the command and the module where nobody can reach them, as the build tree
// may sit where only root can go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPrevious[] = "previous contents\n";
constexpr uid_t kNobody = 65534;

// The command and the scene it reads: the build's, or copies that a user
// without rights to the build tree can reach.
struct Programs {
    std::string cli = TESSARUNE_CLI_PATH;
    std::string hero = std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws";
};

struct Writer {
    const char *name;
    const char *command;                                            // the tessarune command that writes it
    const char *target;                                             // the output's file name
    std::string (*line)(const Programs &, const std::string &out); // the command line writing it
};

const Writer kWriters[] = {
    {"scene", "convert", "scene.lws",
     [](const Programs &p, const std::string &out) { return p.cli + " convert " + p.hero + " " + out + " --text"; }},
    {"XML export", "export", "picker.xml",
     [](const Programs &p, const std::string &out) { return p.cli + " export " + p.hero + " " + out; }},
    {"PNG", "render", "panel.png",
     [](const Programs &p, const std::string &out) { return p.cli + " render " + p.hero + " " + out; }},
};

// How a command ran: in a child that may give up root or have a file size
// limit, with SIGXFSZ at its default so that only the command's own handling
// keeps it alive.
struct Finished {
    int status = -1; // exit status; 128 + N for signal N
    std::string errors;
};

Finished run(const std::string &command, const fs::path &errors, bool asNobody, rlim_t sizeLimit) {
    pid_t child = ::fork();
    if (child == 0) {
        int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nothing = ::open("/dev/null", O_WRONLY);
        if (errorFile < 0 || nothing < 0 || ::dup2(errorFile, 2) < 0 || ::dup2(nothing, 1) < 0) ::_exit(124);
        ::signal(SIGXFSZ, SIG_DFL);
        if (sizeLimit != RLIM_INFINITY) {
            struct rlimit limit = {sizeLimit, sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        // A command that blocks (on a FIFO) is stopped rather than hanging the test.
        std::string line = "exec timeout 60 " + command;
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
        ::_exit(126);
    }
    Finished result;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.errors = readFile(errors);
    return result;
}

// The folder of one case: an output target of some kind, and what it held.
struct Place {
    fs::path dir;
    fs::path target;
    fs::path pointee;               // the regular file a link points at, if any
    std::vector<std::string> names; // the folder's entries before the command
    bool asNobody = false;
    rlim_t sizeLimit = RLIM_INFINITY;
    bool mounted = false;
};

std::vector<std::string> entries(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills a file system to its last byte.
void fill(const fs::path &file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

enum class Outcome { Replaced, Refused, WriteFailed };

struct OutputCase {
    const char *what;
    Outcome outcome;
    const char *reason; // after "OUT: " for the scene and the PNG; the export says its two messages
    // Makes the target; false with `skip` when the case cannot be made here.
    std::function<bool(Place &, std::string &skip)> make;
};

const OutputCase kCases[] = {
    {"full disk", Outcome::WriteFailed, "cannot write: No space left on device",
     [](Place &place, std::string &skip) {
         if (::geteuid() != 0) {
             skip = "a small tmpfs needs root";
             return false;
         }
         if (::mount("tessarune-test", place.dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
             skip = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
             return false;
         }
         place.mounted = true;
         writeFile(place.target, kPrevious);
         fill(place.dir / "filler");
         return true;
     }},
    {"file size limit", Outcome::WriteFailed, "cannot write: File too large",
     [](Place &place, std::string &) {
         writeFile(place.target, kPrevious);
         place.sizeLimit = 1024;
         return true;
     }},
    {"read-only folder", Outcome::Refused, "cannot create a temporary file beside it: Permission denied",
     [](Place &place, std::string &) {
         writeFile(place.target, kPrevious);
         fs::permissions(place.dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         place.asNobody = ::geteuid() == 0; // root writes into any folder
         return true;
     }},
    {"symbolic link to a file", Outcome::Replaced, "",
     [](Place &place, std::string &) {
         place.pointee = place.dir / "pointee";
         writeFile(place.pointee, kPrevious);
         fs::create_symlink("pointee", place.target);
         return true;
     }},
    {"dangling symbolic link", Outcome::Refused,
     "cannot replace: is a symbolic link to nothing; only a regular file is replaced",
     [](Place &place, std::string &) {
         fs::create_symlink("gone", place.target);
         return true;
     }},
    {"FIFO", Outcome::Refused, "cannot replace: is a FIFO; only a regular file is replaced",
     [](Place &place, std::string &) { return ::mkfifo(place.target.c_str(), 0644) == 0; }},
    {"device node", Outcome::Refused, "cannot replace: is a device; only a regular file is replaced",
     [](Place &place, std::string &skip) {
         if (::geteuid() != 0) {
             skip = "mknod needs root";
             return false;
         }
         if (::mknod(place.target.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
             skip = std::string("mknod failed: ") + std::strerror(errno);
             return false;
         }
         return true;
     }},
    {"directory", Outcome::Refused, "cannot replace: is a directory; only a regular file is replaced",
     [](Place &place, std::string &) { return fs::create_directory(place.target); }},
};

// Whether nobody can search every folder down to `path`.
bool nobodyReaches(const fs::path &path) {
    pid_t child = ::fork();
    if (child == 0) {
        bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped && ::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command run as nobody: the build tree may sit where only root can go
// (a clone under /root), so the command, the module beside it and the scene
// are copied into `folder`, which nobody can search. Empty with `skip`
// when even that cannot be reached.
Programs nobodysCopies(const fs::path &folder, std::string &skip) {
    Programs build;
    if (nobodyReaches(build.cli) && nobodyReaches(build.hero)) return build;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    const fs::path cli = build.cli;
    const fs::path module = TESSARUNE_MODULE_PATH;
    fs::copy_file(cli, folder / cli.filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(module, folder / "tessarune.p", fs::copy_options::overwrite_existing);
    fs::copy_file(build.hero, folder / "hero.lws", fs::copy_options::overwrite_existing);
    Programs copies{(folder / cli.filename()).string(), (folder / "hero.lws").string()};
    if (!nobodyReaches(copies.cli)) {
        skip = "nobody cannot reach " + folder.string() + " (set TEST_TMPDIR to a folder it can reach)";
        return {};
    }
    return copies;
}

// What the target is: its kind and, for a regular file, its bytes.
std::string describe(const fs::path &path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "nothing";
    if (S_ISLNK(status.st_mode)) return "a link to " + fs::read_symlink(path).string();
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISCHR(status.st_mode)) return "a device";
    if (S_ISDIR(status.st_mode)) return "a directory holding " + std::to_string(entries(path).size());
    return "the file " + readFile(path);
}

TEST(FailedWrites, EveryOutputCaseKeepsThePreviousFile) {
    const fs::path root = fs::path(::testing::TempDir()) / ("tessarune-failed-writes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    std::vector<std::string> skipped;
    const Programs programs;
    Programs nobodys;
    std::string nobodySkip;
    bool nobodyReady = false;
    for (const OutputCase &c : kCases) {
        for (const Writer &writer : kWriters) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer.name);
            Place place;
            std::string folder = std::string(c.what) + "-" + writer.command;
            std::replace(folder.begin(), folder.end(), ' ', '_');
            place.dir = root / folder;
            fs::create_directories(place.dir);
            fs::permissions(place.dir, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
            place.target = place.dir / writer.target;
            std::string skip;
            if (!c.make(place, skip)) {
                if (skip.empty()) ADD_FAILURE() << "the case could not be made";
                if (&writer == &kWriters[0]) skipped.push_back(std::string(c.what) + ": " + skip);
                continue;
            }
            if (place.asNobody && !nobodyReady) {
                nobodys = nobodysCopies(root / "for-nobody", nobodySkip);
                nobodyReady = true;
            }
            if (place.asNobody && nobodys.cli.empty()) {
                fs::permissions(place.dir, fs::perms::owner_all);
                if (&writer == &kWriters[0]) skipped.push_back(std::string(c.what) + ": " + nobodySkip);
                continue;
            }
            place.names = entries(place.dir);
            const std::string before = describe(place.target);

            Finished result = run(writer.line(place.asNobody ? nobodys : programs, place.target.string()),
                                  root / "stderr.txt", place.asNobody, place.sizeLimit);

            fs::permissions(place.dir, fs::perms::owner_all);
            EXPECT_EQ(entries(place.dir), place.names) << "a temporary file was left, or the target went";
            const bool isExport = std::string(writer.name) == "XML export";
            if (c.outcome == Outcome::Replaced) {
                EXPECT_EQ(result.status, 0) << result.errors;
                // At most the command's line saying what it wrote, no error.
                EXPECT_EQ(result.errors.find("tessarune " + std::string(writer.command) + ": "), std::string::npos)
                    << result.errors;
                EXPECT_LE(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place.target)));
                EXPECT_GT(fs::file_size(place.target), sizeof kPrevious);
                EXPECT_EQ(readFile(place.pointee), kPrevious);
            } else {
                const std::string reason = !isExport                       ? c.reason
                                           : c.outcome == Outcome::Refused ? "File create error"
                                                                           : "File write error";
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.errors, "tessarune " + std::string(writer.command) + ": " + place.target.string() +
                                             ": " + reason + "\n");
                EXPECT_EQ(describe(place.target), before);
            }
            if (place.mounted) {
                EXPECT_EQ(::umount(place.dir.c_str()), 0);
            }
        }
    }
    for (const std::string &note : skipped) std::printf("[  SKIPPED ] %s\n", note.c_str());
    fs::remove_all(root);
}

} // namespace
