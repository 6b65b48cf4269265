// `tessarune preview` end to end: an exported picker in, a PNG out, errors
// on stderr with a failing exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string &text) { return "'" + text + "'"; }

// Hips and Hand L exist; 10000007 does not, and two items are named Arm.
const std::string kScene = "LWSC\n5\n\n"
                           "AddNullObject 10000000 Hips\n"
                           "SchematicPosition 0 0\n"
                           "AddNullObject 10000001 Hand L\n"
                           "SchematicPosition 10 5\n"
                           "AddNullObject 10000002 Arm\n"
                           "SchematicPosition 5 0\n"
                           "AddNullObject 10000003 Arm\n"
                           "SchematicPosition 5 5\n"
                           "\nPlugin MasterHandler 1 Tessarune\n"
                           "{ name \"Hero\" }\n"
                           "{ tab\n  { name \"Body\" }\n  { butname 1 }\n  { itemid\n"
                           "    { id 268435456 }\n    { id 268435457 }\n  }\n}\n"
                           "EndPlugin\n";

struct PickerCommands : ::testing::Test {
    fs::path folder;
    std::string out, err;

    void SetUp() override {
        folder = fs::temp_directory_path() / ("tessarune-picker-cli-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFile(folder / "hero.lws", kScene);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string &name) const { return quoted((folder / name).string()); }

    int run(const std::string &arguments) {
        std::string command = quoted(TESSARUNE_CLI_PATH) + " " + arguments + " >" + path("out") + " 2>" + path("err");
        int status = std::system(command.c_str());
        out = readFile(folder / "out");
        err = readFile(folder / "err");
        fs::remove(folder / "out");
        fs::remove(folder / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(PickerCommands, PreviewDrawsAnExportedPickerAsPng) {
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    ASSERT_EQ(
        run("preview " + path("hero.xml") + " " + path("hero.png") + " --select Hips --scene " + path("hero.lws")), 0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("picker drawn: "), std::string::npos) << out;
    EXPECT_EQ(readFile(folder / "hero.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(PickerCommands, PreviewFailuresNameTheCause) {
    writeFile(folder / "bad.xml", "<?xml version=\"1.0\"?>\n<picker/>\n");
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    struct Case {
        const char *what;
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"malformed picker", path("bad.xml") + " " + path("a.png"), "bad.xml:2: the root element is <picker>"},
        {"no such file", path("none.xml") + " " + path("a.png"), "none.xml: cannot open"},
        {"a folder", quoted(folder.string()) + " " + path("a.png"), "not a regular file"},
        {"unknown tab", path("hero.xml") + " " + path("a.png") + " --tab Legs", "the picker has no tab \"Legs\""},
        {"--tab with --all", path("hero.xml") + " " + path("a.png") + " --tab Body --all", "excludes"},
        {"unwritable output", path("hero.xml") + " " + path("none/a.png"), "a.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(run("preview " + c.arguments), 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(folder / "a.png"));
}

} // namespace
