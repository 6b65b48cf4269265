// A session script writes only inside its output folder, links on disk
// included: a `save`, `export`, `snapshot` or `answer-file` whose path a
// symbolic link inside --out leads outside it is refused with a message
// naming the path, and nothing is written outside. Links that stay inside
// are followed as before.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/path_confinement.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kHero = std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws";

struct Ran {
    int status = -1;
    std::string errors;
};

Ran runScript(const fs::path &script, const fs::path &out, const fs::path &errors) {
    const std::string line = std::string(TESSARUNE_CLI_PATH) + " run " + script.string() + " --out " + out.string() +
                             " >/dev/null 2>" + errors.string();
    int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors)};
}

std::vector<std::string> everything(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

struct OutputLinks : ::testing::Test {
    fs::path root, out, outside;
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("tessarune-output-links-" + std::to_string(::getpid()));
        fs::remove_all(root);
        out = root / "out";
        outside = root / "outside";
        fs::create_directories(out / "sub");
        fs::create_directories(outside);
        writeFile(outside / "kept.lws", "outside file\n");
        fs::create_directory_symlink(outside, out / "away");          // a folder outside
        fs::create_directory_symlink(out / "sub", out / "inner");      // a folder inside
        fs::create_symlink(outside / "kept.lws", out / "last.lws");    // a file outside
        fs::create_symlink(outside / "new.lws", out / "dangling.lws"); // a file to be, outside
        fs::create_directory_symlink("../../outside", out / "sub" / "up"); // outside, relative
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(OutputLinks, EveryWritingStepRefusesAPathALinkLeadsOutside) {
    struct Case {
        const char *step; // after "load" and "open"
        const char *path; // as the message quotes it
    };
    const Case cases[] = {
        {"save away/scene.lws", "away/scene.lws"},
        {"save last.lws", "last.lws"},
        {"save sub/up/scene.lws binary", "sub/up/scene.lws"},
        {"export away/picker", "away/picker"},
        {"snapshot away/panel.png", "away/panel.png"},
        {"snapshot inner/up/panel.png", "inner/up/panel.png"},
        {"answer-file away/picker.xml", "away/picker.xml"},
    };
    const std::vector<std::string> before = everything(outside);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        const fs::path script = root / "links.tess";
        writeFile(script, "load " + kHero + "\nopen\n" + c.step + "\n");
        Ran ran = runScript(script, out, root / "errors.txt");
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.errors.find(std::string("links.tess:3: ") + c.step + ": \"" + c.path +
                                  "\" leads outside the output folder through a symbolic link"),
                  std::string::npos)
            << ran.errors;
        EXPECT_EQ(everything(outside), before);
        EXPECT_EQ(readFile(outside / "kept.lws"), "outside file\n");
    }
}

TEST_F(OutputLinks, LinksThatStayInsideAreFollowed) {
    const fs::path script = root / "inside.tess";
    writeFile(script, "load " + kHero + "\nopen\nsave inner/scene.lws\nsnapshot inner/panel.png\nexport inner/picker\n");
    Ran ran = runScript(script, out, root / "errors.txt");
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_TRUE(fs::is_regular_file(out / "sub" / "scene.lws"));
    EXPECT_TRUE(fs::is_regular_file(out / "sub" / "panel.png"));
    EXPECT_TRUE(fs::is_regular_file(out / "sub" / "picker.xml"));
}

TEST_F(OutputLinks, TheCheckFollowsEachLinkOnTheWay) {
    struct Case {
        const char *path;
        bool allowed;
    };
    const Case cases[] = {
        {"scene.lws", true},           {"sub/new/deeper/scene.lws", true}, {"inner/scene.lws", true},
        {"away", false},               {"away/scene.lws", false},          {"away/missing/scene.lws", false},
        {"last.lws", false},           {"dangling.lws", true}, // written as a link to nothing: refused by the write
        {"sub/up/kept.lws", false},    {"inner/up", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string full, reason;
        EXPECT_EQ(emu::confinedWritePath(out.string(), c.path, "the output folder", full, reason), c.allowed)
            << reason;
        if (c.allowed) {
            EXPECT_EQ(full, (out / c.path).string());
        } else {
            EXPECT_EQ(reason, std::string("\"") + c.path + "\" leads outside the output folder through a symbolic link");
        }
    }
    std::string full, reason;
    EXPECT_FALSE(emu::confinedWritePath(out.string(), "sub/..", "the output folder", full, reason));
    EXPECT_FALSE(emu::confinedWritePath(out.string(), ".", "the output folder", full, reason));
    EXPECT_EQ(reason, "\".\" names the output folder itself, not a file in it");
    // A folder not made yet holds no links: the path is taken as written.
    EXPECT_TRUE(emu::confinedWritePath((root / "not-yet").string(), "a/b.lws", "the output folder", full, reason));
    EXPECT_FALSE(emu::confinedWritePath(out.string(), "../outside/x.lws", "the output folder", full, reason));
}

} // namespace
