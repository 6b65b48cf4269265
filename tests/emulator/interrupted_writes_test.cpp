// A command interrupted while it writes its output leaves no temporary file
// and a target that is either the old file or the complete new one: for
// each writer (a scene by `convert`, the XML export that the module writes
// for `export`, a scene saved by a session script), each of SIGINT, SIGTERM,
// SIGHUP and SIGKILL, and each moment of the write. The real binary runs in
// a child held at the moment by ptrace (see interrupted_child.h), once as
// the system has it (temporaries without a name) and once on a stand-in for
// a file system without unnamed files, where the temporary is a named file.
//
// Two cases are left out as beyond any program: SIGKILL with a named
// temporary, and SIGKILL in the instant between linking a finished file
// under a fresh name and renaming it over the target.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interrupted_child.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using testchild::Moment;
using testchild::Temporaries;

constexpr char kPrevious[] = "previous contents\n";
const std::string kHero = std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws";

struct Writer {
    const char *name;
    const char *target;
    bool byModule; // the module's own file layer writes it
    std::vector<std::string> (*argv)(const fs::path &folder, const fs::path &script);
};

const Writer kWriters[] = {
    {"convert", "scene.lwsb", false,
     [](const fs::path &folder, const fs::path &) {
         return std::vector<std::string>{TESSARUNE_CLI_PATH, "convert", kHero, (folder / "scene.lwsb").string()};
     }},
    {"export", "picker.xml", true,
     [](const fs::path &folder, const fs::path &) {
         return std::vector<std::string>{TESSARUNE_CLI_PATH, "export", kHero, (folder / "picker.xml").string()};
     }},
    {"script save", "scene.lws", false,
     [](const fs::path &folder, const fs::path &script) {
         writeFile(script, "load " + kHero + "\nsave scene.lws\n");
         return std::vector<std::string>{TESSARUNE_CLI_PATH, "run", script.string(), "--out", folder.string()};
     }},
};

struct Row {
    int signal;
    Moment moment;
    Temporaries temporaries;
};

// Every signal at the flush, the moment a write is most often caught at;
// the other moments with one signal each.
const Row kRows[] = {
    {SIGINT, Moment::Flush, Temporaries::AsTheSystemHas},
    {SIGTERM, Moment::Flush, Temporaries::AsTheSystemHas},
    {SIGHUP, Moment::Flush, Temporaries::AsTheSystemHas},
    {SIGKILL, Moment::Flush, Temporaries::AsTheSystemHas},
    {SIGINT, Moment::Flush, Temporaries::NamedOnly},
    {SIGTERM, Moment::Flush, Temporaries::NamedOnly},
    {SIGHUP, Moment::Flush, Temporaries::NamedOnly},
    {SIGKILL, Moment::FirstWrite, Temporaries::AsTheSystemHas},
    {SIGINT, Moment::FirstWrite, Temporaries::AsTheSystemHas},
    {SIGTERM, Moment::FirstWrite, Temporaries::NamedOnly},
    {SIGHUP, Moment::Link, Temporaries::AsTheSystemHas},
    {SIGINT, Moment::Rename, Temporaries::AsTheSystemHas},
    {SIGTERM, Moment::Rename, Temporaries::NamedOnly},
};

std::vector<std::string> entries(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the writer writes when nothing stops it.
std::string completeOutput(const Writer &writer, const fs::path &root) {
    const fs::path folder = root / (std::string("complete-") + writer.target);
    fs::create_directories(folder);
    std::vector<std::string> argv = writer.argv(folder, root / "complete.tess");
    pid_t child = ::fork();
    if (child == 0) {
        int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
        std::vector<char *> args;
        for (std::string &arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << writer.name << " did not run: " << status;
    return readFile(folder / writer.target);
}

bool unnamedFilesIn(const fs::path &folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

struct InterruptedWrites : ::testing::TestWithParam<size_t> {};

TEST_P(InterruptedWrites, LeaveNoTemporaryAndTheOldOrTheCompleteFile) {
    const Writer &writer = kWriters[GetParam()];
    const fs::path root = fs::path(::testing::TempDir()) /
                          ("tessarune-interrupted-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string complete = completeOutput(writer, root);
    ASSERT_FALSE(complete.empty());
    const bool unnamed = unnamedFilesIn(root);
    int number = 0;
    for (const Row &row : kRows) {
        const std::string what = std::string(strsignal(row.signal)) + " at the " + testchild::momentName(row.moment) +
                                 (row.temporaries == Temporaries::NamedOnly ? ", named temporaries" : "");
        SCOPED_TRACE(what);
        if (row.temporaries == Temporaries::AsTheSystemHas && !unnamed) {
            std::printf("[  SKIPPED ] %s: %s has no unnamed files\n", what.c_str(), root.c_str());
            continue;
        }
        const bool named = row.temporaries == Temporaries::NamedOnly;
        const fs::path folder = root / ("case-" + std::to_string(++number));
        fs::create_directories(folder);
        const fs::path target = folder / writer.target;
        writeFile(target, kPrevious);
        const std::vector<std::string> before = entries(folder);

        testchild::Interrupted run =
            testchild::interruptAt(writer.argv(folder, root / ("case-" + std::to_string(number) + ".tess")),
                                   folder.string(), row.moment, row.signal, row.temporaries,
                                   (root / "output.txt").string());

        if (!run.unavailable.empty()) {
            std::printf("[  SKIPPED ] %s: %s\n", what.c_str(), run.unavailable.c_str());
            continue;
        }
        ASSERT_TRUE(run.reached) << "the write never came to that moment; the command printed:\n"
                                 << readFile(root / "output.txt");
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == row.signal)
            << "status " << run.status << " after the signal at the " << run.stopped << "; the command printed:\n"
            << readFile(root / "output.txt");
        // A named temporary is there while it is written; one without a name is not.
        const bool writing = row.moment == Moment::FirstWrite || row.moment == Moment::Flush;
        if (writing) {
            EXPECT_EQ(run.entries.size(), before.size() + (named ? 1 : 0)) << run.stopped;
        }
        EXPECT_EQ(entries(folder), before) << "a temporary was left after the signal at the " << run.stopped;
        // The module holds the signals off while its named temporary exists,
        // so the export is then always finished first.
        const bool finished = !writing || (writer.byModule && named);
        EXPECT_EQ(readFile(target), finished ? complete : kPrevious) << run.stopped;
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Writers, InterruptedWrites, ::testing::Range<size_t>(0, std::size(kWriters)),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             std::string name = kWriters[info.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
