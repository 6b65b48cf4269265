// The mode of a written file, from both file layers (the emulator's atomic
// writes and the module's export), with temporaries as the system has them
// and with named ones: a new file gets 0666 less the umask, a replaced file
// keeps its mode, and the umask itself is never called, not even to read
// it, as setting it (the only way to read it) races with other threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "export/file_replace.h"
#include "files/atomic_file.h"
#include "interrupted_child.h"
#include "test_files.h"

namespace {
std::atomic<int> umaskCalls{0};
}

// Every call of umask in this test program comes here, the file layers'
// included: they are linked into it.
extern "C" mode_t umask(mode_t mask) noexcept {
    umaskCalls.fetch_add(1);
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;
using testchild::Temporaries;

mode_t setUmask(mode_t mask) { return static_cast<mode_t>(::syscall(SYS_umask, mask)); }

size_t entryCount(const fs::path &folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Each layer writes `bytes` to `target`; `visible` is how many entries the
// folder shows while the temporary is open.
struct Layer {
    const char *name;
    bool (*write)(const fs::path &target, const std::string &bytes, size_t &visible);
};

const Layer kLayers[] = {
    {"emulator",
     [](const fs::path &target, const std::string &bytes, size_t &visible) {
         emu::AtomicFile file;
         std::string error;
         if (!file.open(target.string(), error)) return false;
         visible = entryCount(target.parent_path());
         file.write(bytes);
         return file.commit(error);
     }},
    {"module",
     [](const fs::path &target, const std::string &bytes, size_t &visible) {
         ReplaceFile *file = beginReplace(target.c_str());
         if (file == nullptr) return false;
         visible = entryCount(target.parent_path());
         writeReplace(file, bytes.data(), bytes.size());
         return commitReplace(file);
     }},
};

struct Case {
    const char *what;
    mode_t umask;
    int existing; // the mode of the file replaced; -1 for a new file
    mode_t expected;
};

const Case kCases[] = {
    {"new file, umask 022", 022, -1, 0644},
    {"new file, umask 027", 027, -1, 0640},
    {"new file, umask 002", 002, -1, 0664},
    {"replaced file keeps 0604", 077, 0604, 0604},
    {"replaced file keeps 0660", 022, 0660, 0660},
};

// What went wrong in the child, as its exit status.
enum ChildResult { kWritten = 0, kNotWritten = 1, kUmaskCalled = 2, kUmaskChanged = 3, kNoFilter = 4 };

TEST(WrittenFileModes, ComeFromTheCreationOrTheReplacedFileNeverFromTheUmask) {
    const fs::path root = fs::path(::testing::TempDir()) / ("tessarune-modes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const int probe = ::open(root.c_str(), O_TMPFILE | O_WRONLY, 0600);
    const bool unnamed = probe >= 0;
    if (unnamed) ::close(probe);
    int number = 0;
    for (const Layer &layer : kLayers) {
        for (Temporaries temporaries : {Temporaries::AsTheSystemHas, Temporaries::NamedOnly}) {
            const bool named = temporaries == Temporaries::NamedOnly;
            for (const Case &c : kCases) {
                SCOPED_TRACE(std::string(layer.name) + (named ? ", named temporaries, " : ", ") + c.what);
                const fs::path folder = root / std::to_string(++number);
                fs::create_directories(folder);
                const fs::path target = folder / "out.file";
                if (c.existing >= 0) {
                    writeFile(target, "old");
                    fs::permissions(target, static_cast<fs::perms>(c.existing));
                }
                // In a child: the filter that takes unnamed files away stays with a process.
                pid_t child = ::fork();
                if (child == 0) {
                    if (named && !testchild::refuseUnnamedFiles()) ::_exit(kNoFilter);
                    setUmask(c.umask);
                    const int calls = umaskCalls.load();
                    size_t visible = 0;
                    bool written = layer.write(target, "new bytes", visible);
                    if (umaskCalls.load() != calls) ::_exit(kUmaskCalled);
                    if (testchild::currentUmask() != static_cast<int>(c.umask)) ::_exit(kUmaskChanged);
                    // A named temporary shows beside the target while open.
                    size_t expected = (c.existing >= 0 ? 1 : 0) + (named || !unnamed ? 1 : 0);
                    ::_exit(written && visible == expected ? kWritten : kNotWritten);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), kWritten);
                EXPECT_EQ(readFile(target), "new bytes");
                struct stat written {};
                ASSERT_EQ(::stat(target.c_str(), &written), 0);
                EXPECT_EQ(written.st_mode & 07777, c.expected);
                EXPECT_EQ(entryCount(folder), 1u);
            }
        }
    }
    fs::remove_all(root);
}

} // namespace
