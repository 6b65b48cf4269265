// Schematic moves written back into the scene's lines: the moved item's
// SchematicPosition line replaced, or added after its declaration, with
// every other byte of the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "module_fixture.h"
#include "test_files.h"

namespace {

// `scene` is loaded, item `id` is moved to x, y, and the save must equal `saved` byte for byte.
struct MoveCase {
    const char *what;
    std::string scene;
    uint32_t id;
    double x, y;
    std::string saved;
};

using SchematicLinesTest = ModuleFixture;

// Coordinates are written with six decimals, whatever form the file had: 1.25 becomes 1.250000.
// Lines that are not the moved item's keep their own form, such as "0 1" in the second case.
TEST_F(SchematicLinesTest, MovedItemsGetTheirLineAndNothingElseChanges) {
    const std::string head = "LWSC\n5\n\n";
    const MoveCase cases[] = {
        {"a line of its own is replaced", head + "AddNullObject 10000000 A\nSchematicPosition 0 0\nShowObject 7\n",
         0x10000000, 1.25, -3, head + "AddNullObject 10000000 A\nSchematicPosition 1.250000 -3.000000\nShowObject 7\n"},
        {"an item without one gets it after its declaration",
         head + "AddNullObject 10000000 A\nShowObject 7\nAddNullObject 10000001 B\nSchematicPosition 0 1\n", 0x10000000,
         2, 0.5,
         head + "AddNullObject 10000000 A\nSchematicPosition 2.000000 0.500000\nShowObject 7\nAddNullObject 10000001 "
                "B\nSchematicPosition 0 1\n"},
        {"a bone's line follows its AddBone line", head + "AddNullObject 10000000 A\nAddBone 40000000\nBoneName B\n",
         0x40000000, -1, 1,
         head + "AddNullObject 10000000 A\nAddBone 40000000\nSchematicPosition -1.000000 1.000000\nBoneName B\n"},
        {"CR LF line ends are kept", "LWSC\r\n5\r\n\r\nAddNullObject 10000000 A\r\nSchematicPosition 0 0\r\n",
         0x10000000, 3, 4, "LWSC\r\n5\r\n\r\nAddNullObject 10000000 A\r\nSchematicPosition 3.000000 4.000000\r\n"},
        {"lines inside other blocks are not the item's",
         head + "AddNullObject 10000000 A\nPlugin CustomObjHandler 1 X\nSchematicPosition 9 9\nEndPlugin\n{ Env\n"
                "SchematicPosition 8 8\n}\n",
         0x10000000, 1, 1,
         head + "AddNullObject 10000000 A\nSchematicPosition 1.000000 1.000000\nPlugin CustomObjHandler 1 X\n"
                "SchematicPosition 9 9\nEndPlugin\n{ Env\nSchematicPosition 8 8\n}\n"},
        {"a last line without its end", head + "AddNullObject 10000000 A", 0x10000000, 1, 2,
         head + "AddNullObject 10000000 A\nSchematicPosition 1.000000 2.000000\n"},
    };
    // The fixture's one session takes all the cases in turn, so each load must leave nothing of
    // the scene before it.
    for (const MoveCase &move : cases) {
        std::string error, out;
        ASSERT_TRUE(session.loadScene(move.scene, "moves.lws", error)) << move.what << ": " << error;
        ASSERT_TRUE(session.scene.moveItem(move.id, move.x, move.y)) << move.what;
        out = session.saveScene();
        EXPECT_EQ(out, move.saved) << move.what;
        // Saved again after a second move: the line written the first time is replaced.
        ASSERT_TRUE(session.scene.moveItem(move.id, move.x + 1, move.y));
        out = session.saveScene();
        // Only the line ends are counted, because the text now differs: in the first case x goes
        // from 1.25 to 2.25. A second SchematicPosition line would raise the count by one.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(move.saved.begin(), move.saved.end(), '\n'))
            << move.what;
    }
}

TEST_F(SchematicLinesTest, LockedItemsStayWhereTheyAre) {
    std::string error;
    ASSERT_TRUE(session.loadScene("LWSC\n5\n\nAddNullObject 10000000 A\nItemLock 1\n", "locked.lws", error));
    EXPECT_FALSE(session.scene.moveItem(0x10000000, 5, 5));
    // The scene has no SchematicPosition line, so `placed` starts false and a refused move must
    // not set it.
    EXPECT_FALSE(session.scene.items[0].placed);
}

TEST_F(SchematicLinesTest, ARealSceneChangesInOneLineOnly) {
    std::filesystem::path scene = std::filesystem::path(TESSARUNE_CORPUS_DIR) / "smila_rig.lws";
    if (!std::filesystem::exists(scene)) GTEST_SKIP() << scene << " is absent: the corpus is not here";
    std::string error, out, original = readFile(scene);
    ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    // An item that is already placed is needed: the checks below expect a line to be replaced, and
    // an added one would shift the rest of the file.
    const emu::Item *placed = nullptr;
    for (const emu::Item &item : session.scene.items)
        if (placed == nullptr && item.placed && (item.flags & 8u) == 0) placed = &item;
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(session.scene.moveItem(placed->id, 12.5, -7.25));
    out = session.saveScene();
    ASSERT_NE(out, original);
    size_t changed = out.find("SchematicPosition 12.500000 -7.250000");
    ASSERT_NE(changed, std::string::npos);
    // If the line were the file's first, rfind would give npos and the + 1 would wrap to 0, still
    // the right start.
    size_t lineStart = out.rfind('\n', changed) + 1;
    // The bytes before the line are equal in both texts, so one offset serves both.
    EXPECT_EQ(out.substr(0, lineStart), original.substr(0, lineStart));
    // The ends are looked up separately because the new line may differ in length from the old
    // one. Each remainder starts at the line end, so that is compared too.
    size_t outEnd = out.find('\n', changed), originalEnd = original.find('\n', lineStart);
    EXPECT_EQ(out.substr(outEnd), original.substr(originalEnd));
}

} // namespace
