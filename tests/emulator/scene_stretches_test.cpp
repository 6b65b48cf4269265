// A text scene read in stretches on several threads reads as it does in one:
// the same items, segments, bodies, insertion place and errors, wherever the
// stretches start, including where a stretch's guess about the lines before
// it is wrong and the file is read again in one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "files/mapped_input.h"
#include "scene/scene_text_reader.h"
#include "scene/scene_writer.h"
#include "scene_contents_summary.h"
#include "session/editor_screen.h"

namespace {

namespace fs = std::filesystem;

// Gives one string for either outcome, the error text or the summary of the contents, so comparing
// two calls also catches a scene that fails at one stretch size and reads at another. With
// SIZE_MAX the scene is one stretch, the result the others are held to.
std::string readIn(const std::string &bytes, size_t stretchBytes) {
    emu::SceneFileContents contents;
    std::string error;
    if (!emu::readTextSceneInStretches(emu::heldCopy(bytes), "stretches.lws", emu::kServerName, contents, error,
                                       stretchBytes))
        return error;
    return sceneContentsSummary(contents);
}

// Blocks for items 0x10000000 + from onwards. With no extra a block is ten lines, the last one
// blank, and about 146 bytes. The line numbers expected in TheCasesAreWhatTheyClaim are counted
// from this, so a line added here moves them.
std::string items(int from, int count, const char *extra = "") {
    std::string out;
    for (int i = from; i < from + count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", 0x10000000u + static_cast<unsigned>(i));
        out += std::string("AddNullObject ") + id + " Null " + std::to_string(i) +
               "\nShowObject 6 -1 0.3 0.8 0.9\nObjectMotion\n{ Envelope\n  1\n  Key 0 0 0\n}\nParentItem 10000000\n" +
               "SchematicPosition " + std::to_string(i) + ".5 -" + std::to_string(i % 7) + "\n" + extra + "\n";
    }
    return out;
}

// Lines that would declare items outside any block.
std::string inside(int count) {
    std::string out;
    // Eight decimal digits from 20000000 on, clear of the IDs that items() gives.
    for (int i = 0; i < count; ++i) out += "AddNullObject " + std::to_string(20000000 + i) + " Inside\n";
    return out;
}

const std::string kHeader = "LWSC\n5\n\nFirstFrame 1\n\n";
// The ids are decimal: 268435456 is 0x10000000 and 268435459 is 0x10000003, items 0 and 3 of
// items().
const std::string kPicker = "Plugin MasterHandler 1 Tessarune\n{ name \"Crowd\" }\n{ tab\n  { name \"A\" }\n"
                            "  { itemid\n    { id 268435456 }\n    { id 268435459 }\n  }\n}\nEndPlugin\n";

// Pairs of a case's name and its text. The name labels a failure and is also the key
// TheCasesAreWhatTheyClaim looks a case up by.
std::vector<std::pair<std::string, std::string>> scenes() {
    std::vector<std::pair<std::string, std::string>> all = {
        {"items", kHeader + items(0, 60)},
        {"a picker first", kHeader + kPicker + "\n" + items(0, 60)},
        {"pickers between the items", kHeader + items(0, 20) + kPicker + items(20, 20) + kPicker + items(40, 20)},
        // Most of these files are declarations that are no items: a stretch
        // starts at one, and the file is read again in one.
        {"other plug-ins' blocks", kHeader + items(0, 5) + "Plugin MasterHandler 2 Other\n" + inside(300) +
                                       "EndPlugin\n" + items(5, 5) + "Plugin ItemMotionHandler 1 Other\n" +
                                       inside(300) + "EndPlugin\n" + items(10, 5)},
        {"declarations inside braces", kHeader + items(0, 5) + "{ Block\n" + inside(600) + "}\n" + items(5, 5)},
        {"object files and locks", kHeader + items(0, 30, "ItemLock 1\nNumPoints 12\n") +
                                       "LoadObjectLayer 1 10000100 Objects/Body.lwo\n" + items(30, 30)},
        {"items without IDs", "LWSC\n3\n\n" + std::string(50, '\n') +
                                  [] {
                                      std::string out;
                                      // 120 declarations with no ID on them, so a stretch can't
                                      // read an ID from its own lines.
                                      for (int i = 0; i < 60; ++i)
                                          out += "AddNullObject Null" + std::to_string(i) + "\nAddBone\nBoneName B" +
                                                 std::to_string(i) + "\n\n";
                                      return out;
                                  }()},
        {"line ends of two bytes",
         [] {
             std::string out;
             for (char c : kHeader + kPicker + items(0, 40)) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return out;
         }()},
        {"a damaged line late", kHeader + items(0, 50) + "ParentItem nothex\n" + items(50, 10)},
        {"a damaged line early and late",
         kHeader + items(0, 5) + "SchematicPosition x\n" + items(5, 50) + "ParentItem nothex\n"},
        {"a block left open at the end", kHeader + items(0, 50) + "{ Open\n" + items(50, 5)},
        {"a picker left open", kHeader + items(0, 50) + "Plugin MasterHandler 1 Tessarune\n{ tab\n" + items(50, 5)},
        {"a picker block left open before EndPlugin", kHeader + items(0, 40) +
                                                          "Plugin MasterHandler 1 Tessarune\n"
                                                          "{ tab\nEndPlugin\n" +
                                                          items(40, 10)},
        {"EndPlugin alone", kHeader + items(0, 50) + "EndPlugin\n" + items(50, 5)},
        {"no line end at the end", kHeader + items(0, 50) + "AddNullObject 10009999 Last"},
        {"not a scene", "LWSB\n" + items(0, 50)},
    };
    // The iterator would throw on an absent folder; without the corpus the cases above are the
    // whole list.
    if (fs::is_directory(TESSARUNE_CORPUS_DIR))
        for (const auto &entry : fs::directory_iterator(TESSARUNE_CORPUS_DIR))
            if (entry.path().extension() == ".lws") {
                std::ifstream in(entry.path(), std::ios::binary);
                all.emplace_back(entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
            }
    return all;
}

TEST(SceneStretches, ReadAsTheWholeInOneDoes) {
    for (const auto &[name, scene] : scenes()) {
        std::string whole = readIn(scene, SIZE_MAX);
        // 64 bytes is less than half an item's block, while 40000 is more than the whole first
        // case, which is about 9 KB.
        for (size_t stretch : {64, 300, 1000, 5000, 40000})
            ASSERT_EQ(readIn(scene, stretch), whole) << name << " in stretches of " << stretch;
    }
}

// From a mapped file, whose pages the reader hands back as it goes: the
// scene reads the same and writes back the file's bytes.
TEST(SceneStretches, AMappedFileReadsTheSameAndWritesBackWhole) {
    fs::path path = fs::temp_directory_path() / ("tessarune-stretches-" + std::to_string(::getpid()) + ".lws");
    // 3000 items come to about 450 KB, many times the two smaller stretch sizes used below. The
    // braces around the stream close it, so the bytes are in the file before it is opened for
    // reading.
    std::string scene = kHeader + kPicker + items(0, 3000);
    { std::ofstream(path, std::ios::binary) << scene; }
    int fd = -1;
    uint64_t size = 0;
    std::string error;
    ASSERT_TRUE(emu::openInputFile(path.string(), fd, size, error)) << error;
    std::shared_ptr<const emu::MappedInput> mapped = emu::MappedInput::map(fd, size, path.string(), error);
    ::close(fd);
    // The mapping outlives both the closed descriptor and the removed name, and removing the file
    // here leaves nothing behind if a later check fails.
    fs::remove(path);
    ASSERT_NE(mapped, nullptr) << error;
    // One mapping serves all three reads, so pages handed back in one round must give the same
    // bytes in the next.
    for (size_t stretch : {size_t{4096}, size_t{100000}, SIZE_MAX}) {
        emu::SceneFileContents contents;
        ASSERT_TRUE(emu::readTextSceneInStretches({mapped, mapped->bytes(), true}, "stretches.lws", emu::kServerName,
                                                  contents, error, stretch))
            << error;
        EXPECT_EQ(sceneContentsSummary(contents), readIn(scene, SIZE_MAX)) << stretch;
        std::string written;
        // The first callback stands for the plug-in instance and writes nothing, so the picker's
        // body is absent from the output.
        emu::writeSceneLayout(
            contents.scene.file, emu::SceneForm::Text, [&](const emu::SceneSegment &, const LWSaveState *) {},
            [&](std::string_view piece) { written += piece; });
        std::string expected = scene;
        // The scene holds one picker, so the first match of each text is the right one. What stays
        // is the Plugin line followed directly by EndPlugin.
        size_t body = expected.find("{ name"), end = expected.find("EndPlugin");
        expected.erase(body, end - body); // the body is the instance's to write
        EXPECT_EQ(written, expected) << stretch;
    }
}

// The cases above must reach the paths they are meant for: errors, and
// items in more than one stretch.
TEST(SceneStretches, TheCasesAreWhatTheyClaim) {
    std::vector<std::pair<std::string, std::string>> all = scenes();
    auto find = [&](const std::string &name) {
        for (const auto &[caseName, scene] : all)
            if (caseName == name) return readIn(scene, SIZE_MAX);
        return std::string("no such case");
    };
    // Five header lines and 50 blocks of ten lines make 505, so the damaged line is 506.
    EXPECT_EQ(find("a damaged line late"), "stretches.lws:506: ParentItem needs a hexadecimal item ID");
    // 5 + 5 * 10 + 1 = 56. The second damaged line is 557, and the error must name the earlier one
    // even if a later stretch meets its own first.
    EXPECT_EQ(find("a damaged line early and late"), "stretches.lws:56: SchematicPosition needs two numbers");
    // The error names the line where the block opens, not the last line of the file.
    EXPECT_EQ(find("a block left open at the end"), "stretches.lws:506: { block not closed before the end of the file");
    EXPECT_EQ(find("EndPlugin alone"), "stretches.lws:506: EndPlugin without a Plugin line");
    std::string blocks = find("other plug-ins' blocks");
    // 268435470 is 0x1000000E, item 14 and the last one declared, so reading went on correctly
    // after both foreign blocks.
    EXPECT_NE(blocks.find("item 268435470 "), std::string::npos);
    EXPECT_EQ(blocks.find(" Inside 0 "), std::string::npos) << "no item is declared inside a block";
}

} // namespace
