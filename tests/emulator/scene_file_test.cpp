// Scene files through the emulator with the real module: Tessarune blocks
// become instances and are written back through them, everything else comes
// back byte for byte, in both forms; saving never destroys the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/atomic_file.h"
#include "module_fixture.h"
#include "scene/binary_blocks.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHero = fs::path(TESSARUNE_SOURCE_DIR) / "examples" / "hero.lws";

// As the module writes it, so that it saves back unchanged.
constexpr char kSmallPicker[] = "LWSC\n"
                                "5\n"
                                "\n"
                                "Plugin MasterHandler 1 Tessarune\n"
                                "{ name \"Small\" }\n"
                                "{ tab\n"
                                "  { name \"One\" }\n"
                                "  { w 300 }\n"
                                "  { h 400 }\n"
                                "  { top 8 }\n"
                                "  { left 8 }\n"
                                "  { ncol 255 255 255 }\n"
                                "  { scol 0 255 0 }\n"
                                "  { butw 14 }\n"
                                "  { buth 14 }\n"
                                "  { butname 0 }\n"
                                "  { butfit 0 }\n"
                                "  { itemid\n"
                                "    { id 268435456 }\n"
                                "  }\n"
                                "}\n"
                                "EndPlugin\n"
                                "AddNullObject 10000000 Root\n";

struct SceneFiles : ModuleFixture {
    fs::path dir;
    void SetUp() override {
        ModuleFixture::SetUp();
        dir = fs::temp_directory_path() / ("tessarune-scene-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        emu::fileSystemCalls() = emu::systemFileCalls();
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    std::string load(std::string_view bytes, const std::string &name = "scene.lws") {
        std::string error;
        EXPECT_TRUE(session.loadScene(bytes, name, error)) << error;
        return error;
    }
    std::string save(emu::SceneForm form = emu::SceneForm::AsLoaded) { return session.saveScene(form); }
    // What the instances hold, as they save it in text.
    std::string pickerText() { return save(emu::SceneForm::Text); }
    std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SceneFiles, HeroLoadsItsPickerAndSavesBackIdentical) {
    std::string original = readFile(kHero);
    load(original, kHero.string());
    ASSERT_EQ(session.instances.size(), 1u);
    EXPECT_EQ(session.instances[0]->server, "Tessarune");
    EXPECT_EQ(session.scene.items.size(), 16u);
    EXPECT_EQ(save(), original);
}

TEST_F(SceneFiles, TextToBinaryToTextGivesTheSameBytes) {
    // The last also ends inside a line: its last TEXT chunk has no line end.
    std::vector<std::string> scenes = {readFile(kHero), kSmallPicker, "LWSC\r\n5\r\nAddNullObject 10000000 Root"};
    if (fs::is_directory(TESSARUNE_CORPUS_DIR))
        for (const auto &entry : fs::directory_iterator(TESSARUNE_CORPUS_DIR))
            if (entry.path().extension() == ".lws") scenes.push_back(readFile(entry.path()));
    for (const std::string &text : scenes) {
        load(text);
        std::string binary = save(emu::SceneForm::Binary);
        ASSERT_EQ(binary.substr(0, 4), "LWSB");
        size_t items = session.scene.items.size();
        load(binary, "scene.lwsb");
        EXPECT_EQ(session.scene.items.size(), items);
        EXPECT_EQ(save(), binary); // a binary scene saves as binary
        EXPECT_EQ(save(emu::SceneForm::Text), text);
    }
}

TEST_F(SceneFiles, RealLayoutScenesComeBackIdentical) {
    if (!fs::is_directory(TESSARUNE_CORPUS_DIR)) GTEST_SKIP() << "no corpus at " << TESSARUNE_CORPUS_DIR;
    struct Expected {
        const char *file;
        size_t items;
    };
    const Expected scenes[] = {
        {"aircon.lws", 6},
        {"assimp-move_x.lws", 3},
        {"assimp-move_x_oldformat_6.lws", 3},
        {"assimp-quickdraw.lws", 22},
        {"mr_lector_2.lws", 9},
        {"smila_rig.lws", 204},
        {"weighttest_rig.lws", 5},
    };
    for (const Expected &scene : scenes) {
        SCOPED_TRACE(scene.file);
        std::string original = readFile(fs::path(TESSARUNE_CORPUS_DIR) / scene.file);
        ASSERT_FALSE(original.empty());
        fs::path copy = dir / scene.file;
        writeFile(copy, original);
        std::string error;
        ASSERT_TRUE(session.loadSceneFile(copy.string(), error)) << error;
        EXPECT_EQ(session.scene.items.size(), scene.items);
        EXPECT_TRUE(session.instances.empty());
        ASSERT_TRUE(session.saveSceneFile(copy.string(), error)) << error;
        EXPECT_EQ(readFile(copy), original);
    }
}

TEST_F(SceneFiles, AnAddedInstanceGoesAfterTheLastMasterHandlerBlock) {
    const std::string scene = "LWSC\r\n3\r\n\r\nFirstFrame 1\r\n"
                              "Plugin MasterHandler 1 Other\r\n{ Data\r\n}\r\nEndPlugin\r\n"
                              "Plugin MasterHandler 2 Another\r\nEndPlugin\r\n"
                              "LoadObject C:objects/thing.lwo\r\n";
    load(scene);
    ASSERT_NE(addMaster(), nullptr);
    std::string saved = save();
    const std::string block = "Plugin MasterHandler 3 Tessarune\r\n"
                              "{ name \"New_Character\" }\r\n"
                              "{ tab\r\n"
                              "  { name \"New_Tab\" }\r\n";
    size_t at = saved.find(block);
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_EQ(saved.substr(0, at), scene.substr(0, scene.find("LoadObject")));
    EXPECT_EQ(saved.substr(saved.find("EndPlugin\r\nLoadObject")), "EndPlugin\r\nLoadObject C:objects/thing.lwo\r\n");
    // Saved once, the block is the scene's own: saving again changes nothing.
    EXPECT_EQ(save(), saved);
    load(saved);
    EXPECT_EQ(session.instances.size(), 1u);
    EXPECT_EQ(save(), saved);
}

TEST_F(SceneFiles, WithoutMasterHandlersNewBlocksGoBeforeTheFirstItem) {
    load("LWSC\n5\n\nFramesPerSecond 25\nAddNullObject 10000000 Root\nAddLight 20000000\n");
    addMaster();
    addMaster();
    std::string saved = save();
    EXPECT_EQ(saved.substr(0, 30), "LWSC\n5\n\nFramesPerSecond 25\nPlu");
    EXPECT_NE(saved.find("EndPlugin\nPlugin MasterHandler 2 Tessarune\n"), std::string::npos);
    EXPECT_EQ(saved.substr(saved.rfind("EndPlugin")), "EndPlugin\n\nAddNullObject 10000000 Root\nAddLight 20000000\n");
}

TEST_F(SceneFiles, ADestroyedInstanceLeavesNoBlock) {
    load(std::string(kSmallPicker) + "Plugin MasterHandler 2 Tessarune\n{ name \"Second\" }\nEndPlugin\n");
    ASSERT_EQ(session.instances.size(), 2u);
    session.removeMaster(session.instances[0].get());
    EXPECT_EQ(save(), "LWSC\n5\n\nAddNullObject 10000000 Root\n"
                      "Plugin MasterHandler 2 Tessarune\n{ name \"Second\" }\nEndPlugin\n");
    // A new instance, perhaps at the destroyed one's address, gets a block of
    // its own after the last one.
    addMaster();
    std::string saved = save();
    EXPECT_EQ(saved.rfind("LWSC\n5\n\nAddNullObject 10000000 Root\n"
                          "Plugin MasterHandler 2 Tessarune\n{ name \"Second\" }\nEndPlugin\n"
                          "Plugin MasterHandler 3 Tessarune\n{ name \"New_Character\" }\n",
                          0),
              0u)
        << saved;
}

// An added block starts a line of its own when the file's last line has no
// line end, and the saved scene loads again in both forms.
TEST_F(SceneFiles, AnAddedBlockAfterALastLineWithoutLineEndStartsANewLine) {
    struct Case {
        const char *what;
        std::string scene;
        std::string savedStart; // the saved file up to the new block's name line
        size_t instances;       // after the one added
    };
    const std::string fresh = "Plugin MasterHandler 1 Tessarune\n{ name \"New_Character\" }\n";
    const std::string second = "Plugin MasterHandler 2 Tessarune\n{ name \"New_Character\" }\n";
    const Case cases[] = {
        {"header only", "LWSC\n5", "LWSC\n5\n" + fresh, 1},
        {"header only, CR LF", "LWSC\r\n5", "LWSC\r\n5\r\nPlugin MasterHandler 1 Tessarune\r\n", 1},
        {"header only, a lone CR at the end", "LWSC\r\n5\r", "LWSC\r\n5\r\nPlugin MasterHandler 1 Tessarune\r\n", 1},
        {"another plug-in's EndPlugin last", "LWSC\n5\nPlugin MasterHandler 1 Other\nEndPlugin",
         "LWSC\n5\nPlugin MasterHandler 1 Other\nEndPlugin\n" + second, 1},
        {"a Tessarune EndPlugin last", "LWSC\n5\nPlugin MasterHandler 1 Tessarune\n{ name \"A\" }\nEndPlugin",
         "LWSC\n5\nPlugin MasterHandler 1 Tessarune\n{ name \"A\" }\nEndPlugin\n" + second, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(c.scene);
        addMaster();
        std::string saved = save();
        EXPECT_EQ(saved.substr(0, c.savedStart.size()), c.savedStart);
        for (emu::SceneForm form : {emu::SceneForm::Text, emu::SceneForm::Binary}) {
            std::string again = save(form);
            std::string error;
            EXPECT_TRUE(session.loadScene(again, "again.lws", error)) << error << "\n" << again;
            EXPECT_EQ(session.instances.size(), c.instances);
            load(saved);
        }
    }
}

TEST_F(SceneFiles, AFreshSceneIsWrittenWithItsItemsAndReadsBack) {
    session.scene.add({0x10000000, emu::ItemType::Object, "Root", 0, true, 1.5, -2, 0, 8});
    session.scene.add({0x40000000, emu::ItemType::Bone, "Spine", 0x10000000, false, 0, 0, -1, 0});
    addMaster();
    std::string saved = save();
    EXPECT_EQ(saved.substr(0, 41), "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n");
    EXPECT_EQ(saved.substr(saved.rfind("EndPlugin")),
              "EndPlugin\n\nAddNullObject 10000000 Root\nItemLock 1\nSchematicPosition 1.5 -2\n"
              "AddBone 40000000\nBoneName Spine\nParentItem 10000000\n");
    load(saved);
    ASSERT_EQ(session.scene.items.size(), 2u);
    EXPECT_EQ(session.scene.items[1].parent, 0x10000000u);
    EXPECT_EQ(session.scene.items[0].flags, 8u);
    EXPECT_EQ(save(), saved);
}

TEST_F(SceneFiles, ShiftJisAndControlBytesInNamesRoundTrip) {
    const std::string scene = "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n"
                              "{ name \"\x83\\\\\x95\\\\ \\x01\\\"q\\\" \xff\" }\nEndPlugin\n";
    load(scene);
    EXPECT_EQ(save(), scene);
    std::string binary = save(emu::SceneForm::Binary);
    EXPECT_NE(binary.find(std::string("\x83\\\x95\\ \x01\"q\" \xff", 11)), std::string::npos);
    load(binary);
    EXPECT_EQ(save(emu::SceneForm::Text), scene);
}

TEST_F(SceneFiles, LoadingReplacesTheInstancesAndTheScene) {
    addMaster();
    session.scene.add({0x10000005, emu::ItemType::Object, "Old", 0, false, 0, 0, 0, 0});
    session.scene.selection = {0x10000005};
    load("LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Small\" }\n{ tab { w 300 } }\nEndPlugin\n"
         "AddNullObject 10000000 Root\n");
    ASSERT_EQ(session.instances.size(), 1u);
    ASSERT_EQ(session.scene.items.size(), 1u);
    EXPECT_EQ(session.scene.items[0].name, "Root");
    EXPECT_TRUE(session.scene.selection.empty());
    EXPECT_NE(pickerText().find("{ name \"Small\" }\n{ tab\n  { name \"New_Tab\" }\n  { w 300 }\n  { h 400 }"),
              std::string::npos);
}

TEST_F(SceneFiles, SavingReplacesTheFileAndKeepsItsMode) {
    load(kSmallPicker);
    fs::path target = dir / "scene.lws";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(session.saveSceneFile(target.string(), error)) << error;
    EXPECT_EQ(readFile(target), kSmallPicker);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"scene.lws"}));
}

ssize_t writeToFullDisk(int, const void *data, size_t size) {
    int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t result = ::write(full, data, size);
    int code = errno;
    ::close(full);
    errno = code;
    return result;
}
int failSync(int) {
    errno = EIO;
    return -1;
}
int failRename(const char *, const char *) {
    errno = EXDEV;
    return -1;
}
int failTemporary(char *) {
    errno = EACCES;
    return -1;
}

TEST_F(SceneFiles, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    load(kSmallPicker);
    fs::path target = dir / "scene.lws";
    struct Fault {
        const char *what;
        void (*inject)();
        const char *message;
    };
    const Fault faults[] = {
        {"full disk", [] { emu::fileSystemCalls().write = writeToFullDisk; }, "cannot write: No space left on device"},
        {"flush", [] { emu::fileSystemCalls().sync = failSync; }, "cannot flush to disk"},
        {"rename", [] { emu::fileSystemCalls().rename = failRename; }, "cannot rename the temporary file over it"},
        {"no temporary", [] { emu::fileSystemCalls().makeTemporary = failTemporary; },
         "cannot create a temporary file beside it: Permission denied"},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.what);
        writeFile(target, "previous contents");
        emu::fileSystemCalls() = emu::systemFileCalls();
        fault.inject();
        std::string error;
        EXPECT_FALSE(session.saveSceneFile(target.string(), error));
        EXPECT_EQ(error.find(target.string() + ": "), 0u) << error;
        EXPECT_NE(error.find(fault.message), std::string::npos) << error;
        EXPECT_EQ(readFile(target), "previous contents");
        EXPECT_EQ(leftovers(), (std::vector<std::string>{"scene.lws"}));
    }
}

// As root, directory permissions do not stop a write: the save then runs in a
// child process that has given up root.
TEST_F(SceneFiles, ADirectoryThatCannotBeWrittenKeepsTheOldFile) {
    load(kSmallPicker);
    fs::path target = dir / "scene.lws";
    writeFile(target, "previous contents");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    std::string error;
    if (::geteuid() != 0) {
        EXPECT_FALSE(session.saveSceneFile(target.string(), error));
    } else {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            bool saved = ::setgid(65534) != 0 || ::setuid(65534) != 0 || session.saveSceneFile(target.string(), error);
            if (saved) error = "saved";
            ssize_t ignored = ::write(channel[1], error.data(), error.size());
            (void)ignored;
            ::_exit(0);
        }
        ::close(channel[1]);
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) error.append(buffer, static_cast<size_t>(got));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(error, target.string() + ": cannot create a temporary file beside it: Permission denied");
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(readFile(target), "previous contents");
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"scene.lws"}));
}

TEST_F(SceneFiles, SavingIntoAMissingDirectoryOrOverADirectoryFails) {
    load(kSmallPicker);
    std::string error;
    EXPECT_FALSE(session.saveSceneFile((dir / "missing" / "scene.lws").string(), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(session.saveSceneFile(dir.string(), error));
    EXPECT_EQ(error, dir.string() + ": cannot replace: is a directory; only a regular file is replaced");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_FALSE(session.loadSceneFile(dir.string(), error));
    EXPECT_EQ(error, dir.string() + ": is a directory, not a regular file");
}

std::string lwoChunk(const std::string &id, const std::string &data) {
    std::string out = id;
    emu::appendBigEndian(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() % 2 != 0) out += '\0';
    return out;
}

std::string lwoFile(const char *kind, int pointsFirst, int pointsSecond) {
    std::string body = std::string(kind) + lwoChunk("TAGS", "odd") +
                       lwoChunk("PNTS", std::string(12 * pointsFirst, 'p')) + lwoChunk("LAYR", "1234") +
                       lwoChunk("PNTS", std::string(12 * pointsSecond, 'q'));
    std::string out = "FORM";
    emu::appendBigEndian(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

TEST_F(SceneFiles, ObjectPointsComeFromTheirFilesWhenFound) {
    fs::create_directories(dir / "objects");
    fs::create_directories(dir / "content" / "shared");
    writeFile(dir / "objects" / "thing.lwo", lwoFile("LWO2", 3, 2));
    writeFile(dir / "content" / "shared" / "old.lwo", lwoFile("LWOB", 4, 0));
    writeFile(dir / "objects" / "broken.lwo", "FORM\0\0\0\4LWO2PNTS\0\0\1\0");
    writeFile(dir / "scene.lws", "LWSC\n3\n\n"
                                 "LoadObject C:objects/thing.lwo\n"
                                 "LoadObjectLayer 1 objects\\thing.lwo\nNumPoints 99\n"
                                 "LoadObjectLayer 1 shared/old.lwo\n"
                                 "LoadObjectLayer 1 objects/missing.lwo\nNumPoints 7\n"
                                 "LoadObjectLayer 1 objects/broken.lwo\n");
    session.contentDirectory = (dir / "content").string();
    std::string error;
    ASSERT_TRUE(session.loadSceneFile((dir / "scene.lws").string(), error)) << error;
    std::vector<int> points;
    for (const emu::Item &item : session.scene.items) points.push_back(item.points);
    EXPECT_EQ(points, (std::vector<int>{5, 5, 4, 7, -1}));
}

TEST_F(SceneFiles, AMissingFileIsAnErrorAndChangesNothing) {
    load(kSmallPicker);
    std::string before = save();
    std::string error;
    EXPECT_FALSE(session.loadSceneFile((dir / "absent.lws").string(), error));
    EXPECT_EQ(error, (dir / "absent.lws").string() + ": cannot open: No such file or directory");
    EXPECT_EQ(session.instances.size(), 1u);
    EXPECT_EQ(save(), before);
}

} // namespace
