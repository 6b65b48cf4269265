// The `info` and `convert` commands, run as the user runs them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/object_points.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The status is the exit code, or -1 when the command could not be started or did not exit
// normally, so a crash cannot pass for success.
struct Result {
    int status;
    std::string output; // stdout and stderr
};

// The shell gets `before` in front of the program, so a "cd ... && " there sets its working
// directory. Arguments are not quoted here: a path with spaces would split.
Result run(const std::string &arguments, const std::string &before = {}) {
    // popen hands over stdout alone; the redirection adds stderr, so error messages can be checked
    // in output too.
    std::string command = before + std::string(TESSARUNE_CLI_PATH) + " " + arguments + " 2>&1";
    Result result{-1, {}};
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    // Called after the pipe is read to its end, so the child is not cut off while writing. pclose
    // answers a wait status, from which the exit code must be extracted.
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Read in place from the source tree. The tests write their results under their own directory, so
// this file stays as it is for the comparisons.
const std::string kHero = std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws";

struct SceneCommands : ::testing::Test {
    // The process ID keeps test processes running at the same time apart. Tests within one process
    // share the path, so TearDown has to empty it for the next.
    fs::path dir = fs::temp_directory_path() / ("tessarune-commands-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SceneCommands, InfoListsItemsAndThePickerWithItsTabs) {
    Result result = run("info " + kHero);
    ASSERT_EQ(result.status, 0) << result.output;
    // The match includes the column spacing, so a change of column widths shows up here.
    EXPECT_NE(result.output.find("1000000C  object  Eye Target                10000003  0 7"), std::string::npos)
        << result.output;
    // The picker stores its item IDs in decimal: 268435456 is 0x10000000, the hexadecimal ID
    // printed beside it with the item's name.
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
        // rfind from position 0 can match only at the very start, so the title has to open the
        // output.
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
    // With no form option the target is the form the input is not in: text becomes binary here,
    // and the next convert turns it back.
    Result toBinary = run("convert " + kHero + " " + binary);
    ASSERT_EQ(toBinary.status, 0) << toBinary.output;
    EXPECT_EQ(readFile(binary).substr(0, 4), "LWSB");
    Result toText = run("convert " + binary + " " + text);
    ASSERT_EQ(toText.status, 0) << toText.output;
    // The round trip must give back the text byte for byte, not just an equivalent scene.
    EXPECT_EQ(readFile(text), readFile(kHero));
    // --text on a scene already in text asks for the same form, so the command rewrites it instead
    // of switching.
    ASSERT_EQ(run("convert --text " + kHero + " " + text).status, 0);
    EXPECT_EQ(readFile(text), readFile(kHero));
    Result info = run("info " + binary);
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.output.find("Picker 1 (Tessarune): name \"Hero\""), std::string::npos);
}

// An LWO2 object of `points` points: one PNTS chunk of 12 bytes a point.
std::string objectFile(uint32_t points) {
    // IFF chunk sizes are stored with the highest byte first: 36 gives the bytes 0, 0, 0, 36.
    auto bigEndian = [](uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    // A point is three 4-byte floats, here all zero. Three points make 36 bytes of data and, with
    // the 8-byte chunk header, 44 in pnts.
    std::string pnts = "PNTS" + bigEndian(12 * points) + std::string(12 * points, '\0');
    // The FORM size counts what follows it, the 4 bytes of "LWO2" and the chunk: 4 + 44 = 48 for
    // three points.
    return "FORM" + bigEndian(static_cast<uint32_t>(4 + pnts.size())) + "LWO2" + pnts;
}

// The POINTS column of the item of that ID: the word before the flags.
std::string pointsOf(const std::string &info, const std::string &id) {
    // The leading newline ties the ID to the start of a row, so the same ID in another row's
    // parent column is not taken for it.
    size_t line = info.find("\n" + id + "  ");
    if (line == std::string::npos) return "no row";
    std::string row = info.substr(line + 1, info.find('\n', line + 1) - line - 1);
    std::istringstream words(row);
    std::vector<std::string> all;
    for (std::string word; words >> word;) all.push_back(word);
    // Counted from the end because a name may hold spaces: a row ending in "Eye Target 10000003 0
    // 7" gives "0" however many words the name has. The texts returned on failure show up in the
    // mismatch message.
    return all.size() >= 2 ? all[all.size() - 2] : "short row";
}

// Object paths as scenes hold them, the Windows forms among them, are found
// beside the scene however the scene itself is named.
TEST_F(SceneCommands, InfoCountsThePointsOfObjectsNamedInEveryPathForm) {
    fs::create_directories(dir / "meshes");
    writeFile(dir / "meshes" / "sol.lwo", objectFile(3));
    struct Case {
        const char *what;
        std::string path;
        const char *points;
    };
    // Every path but the last names the one mesh with three points; "?" is what the table shows
    // when no object file is found.
    const Case cases[] = {
        {"relative", "meshes/sol.lwo", "3"},
        {"dot relative", "./meshes/sol.lwo", "3"},
        {"absolute", (dir / "meshes" / "sol.lwo").string(), "3"},
        {"drive letter, content relative", "Y:meshes/sol.lwo", "3"},
        {"drive letter and backslashes", "C:\\meshes\\sol.lwo", "3"},
        {"backslashes", "meshes\\sol.lwo", "3"},
        {"root of the drive, backslashes", "\\meshes\\sol.lwo", "3"},
        {"lower-case drive letter", "c:/meshes/sol.lwo", "3"},
        {"no such file", "Y:meshes/none.lwo", "?"},
    };
    std::string scene = "LWSC\n5\n\n";
    // The index is the last digit of an eight-digit ID, 10000000 for the first case, so this
    // scheme has room for ten cases.
    for (size_t i = 0; i < std::size(cases); ++i)
        scene += "LoadObjectLayer 1 1000000" + std::to_string(i) + " " + cases[i].path + "\n";
    writeFile(dir / "pts.lws", scene);
    // Bare, with a dot, and by way of the parent directory: each gives the scene a different
    // directory part from which its objects must be found.
    const std::vector<std::string> names = {"pts.lws", "./pts.lws", "../" + dir.filename().string() + "/pts.lws"};
    for (const std::string &name : names) {
        // The names are relative, so the command has to run from inside the test directory.
        Result result = run("info " + name, "cd '" + dir.string() + "' && ");
        ASSERT_EQ(result.status, 0) << result.output;
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(pointsOf(result.output, "1000000" + std::to_string(i)), cases[i].points)
                << name << ": " << cases[i].what << "\n"
                << result.output;
    }
}

// The content directory is where Layout looks for a scene's objects: a
// Windows path is found under it as well.
TEST_F(SceneCommands, ObjectsAreFoundUnderTheContentDirectory) {
    fs::create_directories(dir / "content" / "Objects");
    fs::create_directories(dir / "content" / "Scenes");
    writeFile(dir / "content" / "Objects" / "x.lwo", objectFile(5));
    for (const char *path : {"C:\\Objects\\x.lwo", "Y:Objects/x.lwo", "Objects/x.lwo", "\\Objects\\x.lwo"}) {
        SCOPED_TRACE(path);
        emu::Scene scene;
        scene.items.push_back(emu::Item{.id = 0x10000000, .name = "x"});
        scene.objectFiles[0x10000000] = path;
        // The scene's directory is given as content/Scenes, which holds no object, so the five
        // points can only be found by way of the content directory.
        emu::resolveObjectPoints(scene, (dir / "content" / "Scenes").string(), (dir / "content").string());
        EXPECT_EQ(scene.items[0].points, 5);
        // Cleared so that the 5 from the first call cannot be mistaken for a result of the second.
        scene.items[0].points = -1;
        emu::resolveObjectPoints(scene, (dir / "content" / "Scenes").string(), "");
        EXPECT_EQ(scene.items[0].points, -1) << "neither beside the scene nor under a content directory";
    }
}

// A name holding an escape sequence cannot drive the terminal: info shows its
// control bytes escaped, in full, in the item table and in the picker.
TEST_F(SceneCommands, InfoEscapesControlBytesOfNames) {
    // A hundred characters more than fill a usual column, so a name cut short in the output would
    // fail the matches below.
    const std::string tail(100, 't');
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the command reads it. ESC [2J is the sequence that clears a terminal.
    std::ofstream(dir / "control.lws") << "LWSC\n5\n\nAddNullObject 10000000 Hips\x1b[2J\x01" + tail + "\n"
                                       << "Plugin MasterHandler 1 Tessarune\n{ name \"Hero\" }\n"
                                          "{ tab\n  { name \"Body\" }\n  { itemid\n    { id 268435456 }\n  }\n}\n"
                                          "EndPlugin\n";
    Result result = run("info " + (dir / "control.lws").string());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x01'), std::string::npos) << result.output;
    const std::string escaped = "Hips\\x1B[2J\\x01" + tail;
    EXPECT_NE(result.output.find("10000000  object  " + escaped + "  -  "), std::string::npos) << result.output;
    // The picker names the item by its ID, so the same name reaches the output by a second route
    // and must be escaped there too.
    EXPECT_NE(result.output.find("id 268435456  (10000000 " + escaped + ")\n"), std::string::npos) << result.output;
}

TEST_F(SceneCommands, BadScenesAndOptionsAreReported) {
    // The quote opened before x is not closed on its line. That is the fourth line, after LWSC, 5
    // and Plugin, hence the :4: in both messages.
    std::ofstream(dir / "bad.lws") << "LWSC\n5\nPlugin MasterHandler 1 Tessarune\n{ name \"x }\nEndPlugin\n";
    std::string bad = (dir / "bad.lws").string();
    Result info = run("info " + bad);
    EXPECT_NE(info.status, 0);
    // Compared whole, so the message must be the entire output, with the command's name, the path
    // and the line number in front.
    EXPECT_EQ(info.output, "tessarune info: " + bad + ":4: string without its closing quote\n");
    Result convert = run("convert " + bad + " " + (dir / "out.lws").string());
    EXPECT_NE(convert.status, 0);
    EXPECT_EQ(convert.output, "tessarune convert: " + bad + ":4: string without its closing quote\n");
    // A failed convert must leave no output behind, not even an empty or partial one.
    EXPECT_FALSE(fs::exists(dir / "out.lws"));
    // The two options ask for opposite forms, so together they are refused even though the scene
    // itself is good.
    EXPECT_NE(run("convert --text --binary " + kHero + " " + (dir / "out.lws").string()).status, 0);
    EXPECT_NE(run("info --help").output.find("SCENE"), std::string::npos);
    Result help = run("convert --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--binary"), std::string::npos) << help.output;
}

} // namespace
