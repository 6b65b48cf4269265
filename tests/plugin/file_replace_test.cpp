// The module's file layer: what it replaces, what it refuses without opening,
// the mode a replaced file keeps, and that no temporary outlives a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "export/file_replace.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the replace calls against real files in a folder of its own. beginReplace either refuses a
// target with null or returns a handle; writeReplace adds bytes to it, and commitReplace puts the
// result under the target's name or abandonReplace drops it. Until the commit the target keeps its
// old bytes. Listing the folder with entries() afterwards shows whether a temporary was left
// behind.
struct FileReplace : ::testing::Test {
    fs::path folder;

    void SetUp() override {
        // The process id and test name keep test processes that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("tessarune-replace-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run may have left a folder of the same name, and leftover files would upset
        // the comparisons of entries().
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before tests compare
        // them with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool replaceWith(const fs::path &target, const std::string &bytes) {
        ReplaceFile *file = beginReplace(target.c_str());
        if (file == nullptr) return false;
        // The result can be ignored here because a failed write is remembered in the handle and
        // makes commitReplace return false.
        writeReplace(file, bytes.data(), bytes.size());
        return commitReplace(file);
    }
};

// stat follows links, so for a link this is the mode of the file it leads to. The mask drops the
// file type and keeps the permission and special bits.
mode_t modeOf(const fs::path &path) {
    struct stat found {};
    EXPECT_EQ(::stat(path.c_str(), &found), 0) << path;
    return found.st_mode & 07777;
}

// umask can be read only by setting it, so it is set to 0 and put back at once. It applies to the
// whole process; a file created by another thread in between would get the wrong mode.
mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST_F(FileReplace, NewFileGetsTheBytesAndTheUsualMode) {
    const fs::path target = folder / "new.xml";
    ASSERT_TRUE(replaceWith(target, "new bytes"));
    EXPECT_EQ(readFile(target), "new bytes");
    // With a umask of 022, for example, this is 0644.
    EXPECT_EQ(modeOf(target), 0666 & ~currentUmask());
    EXPECT_EQ(entries(), std::vector<std::string>{"new.xml"});
}

TEST_F(FileReplace, ReplacedFileKeepsItsMode) {
    const fs::path target = folder / "old.xml";
    writeFile(target, "old bytes, longer than the new ones");
    // 0640 differs from the 0644 a new file gets under the common umask of 022, so a mode that was
    // not carried over would show.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(replaceWith(target, "new"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"old.xml"});
}

TEST_F(FileReplace, LinkToARegularFileIsReplacedByTheNewFile) {
    const fs::path linked = folder / "linked.xml";
    const fs::path link = folder / "link.xml";
    writeFile(linked, "linked bytes");
    ASSERT_EQ(::chmod(linked.c_str(), 0604), 0);
    fs::create_symlink(linked, link);
    ASSERT_TRUE(replaceWith(link, "new"));
    // The new file takes the place of the link itself. The linked file keeps its bytes and only
    // lends its mode, 0604.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), "new");
    EXPECT_EQ(modeOf(link), 0604u);
    EXPECT_EQ(readFile(linked), "linked bytes");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.xml", "linked.xml"}));
}

// None of these is opened: a FIFO would block, a device would be written.
TEST_F(FileReplace, TargetThatIsNotARegularFileIsRefusedUntouched) {
    struct Case {
        const char *what;
        // Returns false when the system does not let the test create such a target; the case is
        // then skipped and does not fail.
        bool (*make)(const fs::path &at, const fs::path &folder);
        const char *name;
    };
    const Case cases[] = {
        {"dangling link",
         [](const fs::path &at, const fs::path &folder) {
             fs::create_symlink(folder / "nowhere.xml", at);
             return true;
         },
         "dangling.xml"},
        {"FIFO", [](const fs::path &at, const fs::path &) { return ::mkfifo(at.c_str(), 0644) == 0; }, "fifo.xml"},
        {"character device",
         [](const fs::path &at, const fs::path &) {
             // Creating a device node needs privileges, so for an ordinary user mknod fails and
             // the case is skipped.
             return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; // /dev/null's numbers
         },
         "device.xml"},
        {"directory", [](const fs::path &at, const fs::path &) { return fs::create_directory(at); }, "folder.xml"},
        {"link to a directory",
         [](const fs::path &at, const fs::path &folder) {
             fs::create_directory(folder / "inner");
             fs::create_symlink(folder / "inner", at);
             return true;
         },
         "inner-link.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path target = folder / c.name;
        if (!c.make(target, folder)) {
            std::printf("skipped the %s case: it cannot be made here (not root?)\n", c.what);
            continue;
        }
        const std::vector<std::string> before = entries();
        // symlink_status does not follow links, so a link is compared as a link, even a dangling
        // one.
        const fs::file_status status = fs::symlink_status(target);
        EXPECT_EQ(beginReplace(target.c_str()), nullptr);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(fs::symlink_status(target).type(), status.type());
        // Opening the dangling link for writing with creation allowed would have made this file.
        EXPECT_FALSE(fs::exists(folder / "nowhere.xml"));
    }
}

// The missing parent folder must not be created on the way to refusing, and an empty or null path
// gets the same null result.
TEST_F(FileReplace, FolderThatIsMissingOrNoTargetIsRefused) {
    EXPECT_EQ(beginReplace((folder / "missing" / "a.xml").c_str()), nullptr);
    EXPECT_EQ(beginReplace(""), nullptr);
    EXPECT_EQ(beginReplace(nullptr), nullptr);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(FileReplace, AbandonedReplacementLeavesTheTargetAsItWas) {
    const fs::path target = folder / "old.xml";
    writeFile(target, "old");
    ReplaceFile *file = beginReplace(target.c_str());
    ASSERT_NE(file, nullptr);
    // The target and its temporary, unless that has no name (O_TMPFILE):
    // then the target alone.
    const std::vector<std::string> during = entries();
    EXPECT_LE(during.size(), 2u);
    for (const std::string &name : during) EXPECT_TRUE(name == "old.xml" || name.starts_with(".tessarune-")) << name;
    // Bytes are written before abandoning, so the target is shown to be untouched by written data
    // and not merely by an unused handle.
    EXPECT_TRUE(writeReplace(file, "new", 3));
    abandonReplace(file);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"old.xml"});
}

// A write beyond the process's file size limit fails as on a full disk; the
// failure is remembered, later writes are skipped and the commit refuses.
TEST_F(FileReplace, FailedWriteIsRememberedAndTheCommitRefused) {
    const fs::path target = folder / "old.xml";
    writeFile(target, "old");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write beyond
    // the limit returns an error instead.
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ReplaceFile *file = beginReplace(target.c_str());
    ASSERT_NE(file, nullptr);
    rlimit lowered = saved;
    // Lowering the soft limit alone lets it be raised again afterwards. Four bytes are fewer than
    // the ten written next, so that write cannot complete.
    lowered.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &lowered);
    const bool first = writeReplace(file, "0123456789", 10);
    const bool second = writeReplace(file, "x", 1);
    const bool committed = commitReplace(file);
    // Limit and handler are restored before the results are checked, since test output or the file
    // reads and listings below should not run under the lowered limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(committed);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"old.xml"});
}

} // namespace
