// The `info` and `convert` commands, run as the user runs them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string output; // stdout and stderr
};

Result run(const std::string &arguments) {
    std::string command = std::string(TESSARUNE_CLI_PATH) + " " + arguments + " 2>&1";
    Result result{-1, {}};
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const std::string kHero = std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws";

struct SceneCommands : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tessarune-commands-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SceneCommands, InfoListsItemsAndThePickerWithItsTabs) {
    Result result = run("info " + kHero);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("1000000C  object  Eye Target                10000003  0 7"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Picker 1 (Tessarune): name \"Hero\"\n"
                                 "  tab: name \"Body\" w 400 h 400 top 8 left 8 ncol 255 255 255 scol 0 255 0 "
                                 "butw 14 buth 14 butname 1 butfit 1\n"
                                 "    itemid:\n"
                                 "      id 268435456  (10000000 Hero_Root)\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("  tab: name \"Mesh\""), std::string::npos);
}

TEST_F(SceneCommands, InfoWithPoseAddsEachItemsWorldPosition) {
    const std::string rig = std::string(TESSARUNE_SOURCE_DIR) + "/tests/scripts/posed_rig.lws";
    struct Case {
        const char *options;
        const char *title;
        std::vector<const char *> rows; // an item's row from its name on
    } cases[] = {
        {"--pose",
         "World positions at frame 0 (0 s at 24 frames per second)\n",
         {"  Hips                      -         0 0 *                   0  0      0 1 0\n",
          "  Hand_L                    10000000  0 -2 *                  0  0      -0.6 1.2 0.1\n",
          // Pitched up (-90 degrees), 0.5 long.
          "  Spine                     -         6 0 *                   ?  0      0 1 0  tip 0 1.5 0\n",
          "  Master                    -         0 -5                    0  8      0 0 0\n"}},
        // Half a second in: the hips keyed from 1 to 1.5 over a second.
        {"--frame 12",
         "World positions at frame 12 (0.5 s at 24 frames per second)\n",
         {"  Hips                      -         0 0 *                   0  0      0 1.25 0\n",
          "  Head                      10000000  0 -1 *                  0  0      0 1.95 0\n"}},
    };
    for (const Case &c : cases) {
        Result result = run(std::string("info ") + c.options + " " + rig);
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output.rfind(c.title, 0), 0u) << result.output;
        EXPECT_NE(result.output.find("  FLAGS  WORLD\n"), std::string::npos) << result.output;
        for (const char *row : c.rows)
            EXPECT_NE(result.output.find(row), std::string::npos) << c.options << ": " << row;
    }
    Result plain = run("info " + rig);
    EXPECT_EQ(plain.output.find("WORLD"), std::string::npos) << "without --pose the table is as it was";
}

TEST_F(SceneCommands, ConvertGoesToTheOtherFormAndBack) {
    std::string binary = (dir / "hero.lwsb").string(), text = (dir / "hero.lws").string();
    Result toBinary = run("convert " + kHero + " " + binary);
    ASSERT_EQ(toBinary.status, 0) << toBinary.output;
    EXPECT_EQ(readFile(binary).substr(0, 4), "LWSB");
    Result toText = run("convert " + binary + " " + text);
    ASSERT_EQ(toText.status, 0) << toText.output;
    EXPECT_EQ(readFile(text), readFile(kHero));
    ASSERT_EQ(run("convert --text " + kHero + " " + text).status, 0);
    EXPECT_EQ(readFile(text), readFile(kHero));
    Result info = run("info " + binary);
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.output.find("Picker 1 (Tessarune): name \"Hero\""), std::string::npos);
}

TEST_F(SceneCommands, BadScenesAndOptionsAreReported) {
    std::ofstream(dir / "bad.lws") << "LWSC\n5\nPlugin MasterHandler 1 Tessarune\n{ name \"x }\nEndPlugin\n";
    std::string bad = (dir / "bad.lws").string();
    Result info = run("info " + bad);
    EXPECT_NE(info.status, 0);
    EXPECT_EQ(info.output, "tessarune info: " + bad + ":4: string without its closing quote\n");
    Result convert = run("convert " + bad + " " + (dir / "out.lws").string());
    EXPECT_NE(convert.status, 0);
    EXPECT_EQ(convert.output, "tessarune convert: " + bad + ":4: string without its closing quote\n");
    EXPECT_FALSE(fs::exists(dir / "out.lws"));
    EXPECT_NE(run("convert --text --binary " + kHero + " " + (dir / "out.lws").string()).status, 0);
    EXPECT_NE(run("info --help").output.find("SCENE"), std::string::npos);
    Result help = run("convert --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--binary"), std::string::npos) << help.output;
}

} // namespace
