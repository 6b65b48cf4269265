// A text scene file is read in place: its lines are views into the mapped
// file until they are edited, a save checks the file is still as it was
// read, and a session that takes its own copy does not depend on the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/mapped_input.h"
#include "module_fixture.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A picker and enough items that the file spans many pages.
std::string sceneText() {
    std::string text = "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Crowd\" }\nEndPlugin\n\n";
    for (int i = 0; i < 2000; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", 0x10000000u + static_cast<unsigned>(i));
        text += std::string("AddNullObject ") + id + " Null " + std::to_string(i) + "\nSchematicPosition " +
                std::to_string(i) + " -1\n\n";
    }
    return text;
}

struct SceneInPlace : ModuleFixture {
    fs::path dir;
    fs::path scene;
    std::string original = sceneText();

    void SetUp() override {
        ModuleFixture::SetUp();
        dir = fs::temp_directory_path() / ("tessarune-in-place-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        scene = dir / "crowd.lws";
        writeFile(scene, original);
    }
    void TearDown() override { fs::remove_all(dir); }

    void load() {
        std::string error;
        ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    }
    bool save(const fs::path &to, std::string &error) { return session.saveSceneFile(to.string(), error); }
};

TEST_F(SceneInPlace, SavesBackUnchangedAndAnEditLeavesTheFileAsItWas) {
    load();
    std::string error;
    ASSERT_TRUE(save(dir / "same.lws", error)) << error;
    EXPECT_EQ(readFile(dir / "same.lws"), original);

    ASSERT_TRUE(session.moveItem(0x10000005, 2.5, 3.5));
    ASSERT_TRUE(save(dir / "moved.lws", error)) << error;
    std::string moved = readFile(dir / "moved.lws");
    EXPECT_NE(moved.find("Null 5\nSchematicPosition 2.500000 3.500000\n"), std::string::npos);
    EXPECT_EQ(readFile(scene), original) << "the edit was made in the session's copy";

    // Saved over the file it was read from: the file is replaced, and the
    // scene's remaining views still read the bytes first read.
    ASSERT_TRUE(session.moveItem(0x10000006, 4, 5));
    ASSERT_TRUE(save(scene, error)) << error;
    ASSERT_TRUE(save(dir / "again.lws", error)) << error;
    EXPECT_EQ(readFile(dir / "again.lws"), readFile(scene));
}

// A file changed on disk since it was read is not taken for the bytes read:
// the save is refused, naming it, and nothing is written.
TEST_F(SceneInPlace, ASaveAfterTheFileChangedOnDiskIsRefused) {
    struct Change {
        const char *name;
        void (*apply)(const fs::path &scene, const std::string &original);
    };
    const Change changes[] = {
        {"cut short", [](const fs::path &path, const std::string &) { fs::resize_file(path, 100); }},
        {"rewritten in place",
         [](const fs::path &path, const std::string &bytes) {
             auto written = fs::last_write_time(path);
             std::string other = bytes;
             other.replace(other.find("Null 7\n"), 7, "Null X\n");
             writeFile(path, other);
             fs::last_write_time(path, written + std::chrono::seconds(1)); // whatever the clock's grain
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        writeFile(scene, original);
        load();
        change.apply(scene, original);
        std::string error;
        EXPECT_FALSE(save(dir / "out.lws", error));
        EXPECT_EQ(error, scene.string() + ": changed on disk since it was loaded, and the scene's unedited lines "
                                          "are read from it: load it again");
        EXPECT_FALSE(fs::exists(dir / "out.lws"));
    }
}

TEST_F(SceneInPlace, ASessionWithItsOwnCopyOutlivesTheFile) {
    session.sceneTextInPlace = false;
    load();
    fs::resize_file(scene, 0);
    std::string error;
    ASSERT_TRUE(save(dir / "out.lws", error)) << error;
    EXPECT_EQ(readFile(dir / "out.lws"), original);
}

// Reading past where another program cut the file short faults; the
// command then stops with a message instead of crashing.
TEST_F(SceneInPlace, AFileCutShortWhileInUseEndsTheCommandWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    load();
    EXPECT_EXIT(
        {
            emu::reportCutShortInputs();
            fs::resize_file(scene, 0);
            std::string saved = session.saveScene();
            std::_Exit(saved.size() == original.size() ? 0 : 3);
        },
        ::testing::ExitedWithCode(1), "an input file was cut short on disk while it was in use");
}

} // namespace
