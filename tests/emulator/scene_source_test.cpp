// A scene read from a source that gives it a few bytes at a time reads as
// the whole of it in one, in both forms: lines, Plugin lines, EndPlugin
// lines and chunk headers cut anywhere by the pieces, and what was read past
// a block's first or last line carried on into the next part's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/binary_blocks.h"
#include "scene/scene_binary_reader.h"
#include "scene/scene_text_reader.h"
#include "scene/scene_writer.h"
#include "scene_contents_summary.h"
#include "session/editor_screen.h"

namespace {

namespace fs = std::filesystem;

enum class Form { Text, Binary };

bool readScene(Form form, const emu::SceneSource &source, uint64_t size, emu::SceneFileContents &contents,
               std::string &error) {
    return form == Form::Text ? emu::readTextScene(source, size, "pieces.lws", emu::kServerName, contents, error)
                              : emu::readBinaryScene(source, size, "pieces.lws", emu::kServerName, contents, error);
}

// The read, or its error, with the source giving at most `piece` bytes a call.
std::string readInPieces(const std::string &bytes, size_t piece, Form form = Form::Text) {
    size_t at = 0;
    emu::SceneSource source = [&](char *into, size_t room, size_t &got, std::string &) {
        got = std::min({room, piece, bytes.size() - at});
        std::copy_n(bytes.data() + at, got, into);
        at += got;
        return true;
    };
    emu::SceneFileContents contents;
    std::string error;
    if (!readScene(form, source, bytes.size(), contents, error)) return error;
    return sceneContentsSummary(contents);
}

std::string readWhole(const std::string &bytes, Form form = Form::Text) {
    emu::SceneFileContents contents;
    std::string error;
    bool read = form == Form::Text ? emu::readTextScene(bytes, "pieces.lws", emu::kServerName, contents, error)
                                   : emu::readBinaryScene(bytes, "pieces.lws", emu::kServerName, contents, error);
    return read ? sceneContentsSummary(contents) : error;
}

// A text scene in the binary form, each body a block of one string.
std::string binaryForm(const std::string &text) {
    emu::SceneFileContents contents;
    std::string error, out;
    if (!emu::readTextScene(text, "pieces.lws", emu::kServerName, contents, error)) return {};
    emu::writeSceneLayout(
        contents.scene.file, emu::SceneForm::Binary,
        [](const emu::SceneSegment &, const LWSaveState *state) {
            const LWBlockIdent name = {LWID_('N', 'A', 'M', 'E'), "name"};
            state->beginBlk(state->writeData, &name, 1);
            state->writeStr(state->writeData, "a picker");
            state->endBlk(state->writeData);
        },
        [&out](std::string_view piece) { out += piece; });
    return out;
}

std::vector<std::string> scenes() {
    std::vector<std::string> all = {
        "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"A\" }\n{ tab\n  { itemid\n    { id 268435456 }\n"
        "  }\n}\nEndPlugin\nAddNullObject 10000000 Root\nSchematicPosition 1.5 -2\n",
        "LWSC\r\n5\r\n\r\nAddNullObject 10000000 Root\r\nPlugin MasterHandler 1 Tessarune\r\n{ name \"A\" }\r\n"
        "EndPlugin\r\nPlugin MasterHandler 2 Tessarune\r\nEndPlugin",
        "LWSC\n3\nLoadObject Objects/Body.lwo\nNumPoints 12\nPlugin MasterHandler 1 Other\n{ x }\nEndPlugin\n"
        "AddBone\nBoneName Spine\nParentItem 10000000\n{ Envelope\n  1\n}\n",
        "LWSC\n5\nPlugin MasterHandler 1 Tessarune\n{ name \"A\" }\n",
        "LWSC\n5\nPlugin MasterHandler 1 Tessarune\n{ tab\nEndPlugin\n",
        "LWSC\n5\nAddNullObject 10000000 A\nSchematicPosition x 1\n",
        "LWSB",
        "",
        "LWSC",
    };
    if (fs::is_directory(TESSARUNE_CORPUS_DIR))
        for (const auto &entry : fs::directory_iterator(TESSARUNE_CORPUS_DIR))
            if (entry.path().extension() == ".lws") {
                std::ifstream in(entry.path(), std::ios::binary);
                all.push_back(std::string(std::istreambuf_iterator<char>(in), {}));
            }
    return all;
}

TEST(SceneSource, ReadsAsTheWholeDoesWhereverThePiecesEnd) {
    for (const std::string &scene : scenes()) {
        std::string whole = readWhole(scene);
        for (size_t piece : {1, 2, 3, 7, 64, 4096})
            ASSERT_EQ(readInPieces(scene, piece), whole) << "pieces of " << piece << " of\n" << scene.substr(0, 200);
    }
}

TEST(SceneSource, BinaryScenesReadAsTheWholeDoes) {
    std::vector<std::string> binaries;
    for (const std::string &scene : scenes())
        if (std::string binary = binaryForm(scene); !binary.empty()) binaries.push_back(binary);
    ASSERT_GT(binaries.size(), 3u);
    binaries.push_back(binaries[0].substr(0, binaries[0].size() - 3));     // cut off in its last chunk
    binaries.push_back(binaries[0].substr(0, 6));                          // cut off in its header
    binaries.push_back(binaries[0] + std::string("ABCD\0\0\0\x02xy", 10)); // a chunk to skip
    for (const std::string &binary : binaries) {
        std::string whole = readWhole(binary, Form::Binary);
        for (size_t piece : {1, 3, 8, 4096}) ASSERT_EQ(readInPieces(binary, piece, Form::Binary), whole) << piece;
    }
}

TEST(SceneSource, AFailedReadIsTheError) {
    std::string bytes = "LWSC\n5\nAddNullObject 10000000 A\n";
    int calls = 0;
    emu::SceneSource source = [&](char *into, size_t room, size_t &got, std::string &error) {
        if (++calls > 2) {
            error = "pieces.lws: cannot read: Input/output error";
            return false;
        }
        got = std::min<size_t>(room, 5);
        std::copy_n(bytes.data() + 5 * (calls - 1), got, into);
        return true;
    };
    emu::SceneFileContents contents;
    std::string error;
    EXPECT_FALSE(emu::readTextScene(source, bytes.size(), "pieces.lws", emu::kServerName, contents, error));
    EXPECT_EQ(error, "pieces.lws: cannot read: Input/output error");
    EXPECT_TRUE(contents.scene.file.segments.empty());
}

// A file that grew since its size was taken is read to that size; one that
// shrank, to its end.
TEST(SceneSource, TakesNoMoreThanTheSizeItWasGiven) {
    std::string bytes = "LWSC\n5\nAddNullObject 10000000 A\nAddNullObject 10000001 B\n";
    size_t firstItemEnd = bytes.find("AddNullObject 10000001");
    EXPECT_EQ(readInPieces(bytes, 3), readWhole(bytes));
    size_t at = 0;
    emu::SceneSource source = [&](char *into, size_t room, size_t &got, std::string &) {
        got = std::min(room, bytes.size() - at);
        std::copy_n(bytes.data() + at, got, into);
        at += got;
        return true;
    };
    emu::SceneFileContents contents;
    std::string error;
    ASSERT_TRUE(emu::readTextScene(source, firstItemEnd, "pieces.lws", emu::kServerName, contents, error)) << error;
    EXPECT_EQ(contents.scene.items.size(), 1u);
    EXPECT_EQ(contents.scene.file.segments.back().text.view(), bytes.substr(0, firstItemEnd));
}

} // namespace
