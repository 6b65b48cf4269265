// A text scene read from a source that gives it a few bytes at a time reads
// as the whole of it in one: lines, Plugin lines and EndPlugin lines cut
// anywhere by the pieces, and what was read past a block's first or last
// line carried on into the next part's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/scene_text_reader.h"
#include "session/editor_screen.h"

namespace {

namespace fs = std::filesystem;

// Everything a read hands to the loader, as text.
std::string summary(const emu::SceneFileContents &contents) {
    std::ostringstream out;
    const emu::SceneFileLayout &layout = contents.scene.file;
    out << "eol " << layout.eol.size() << " insert " << layout.insertSegment << " " << layout.insertOffset << " "
        << layout.blankAfterInsert << " masters " << layout.masterHandlers << "\n";
    for (const emu::SceneSegment &segment : layout.segments)
        out << "segment [" << segment.text << "][" << segment.closing << "][" << segment.eol << "]\n";
    for (const emu::Item &item : contents.scene.items)
        out << "item " << item.id << " " << item.name << " " << item.parent << " " << item.placed << " " << item.schemaX
            << " " << item.schemaY << " " << item.points << " " << item.flags << "\n";
    for (const auto &[id, file] : contents.scene.objectFiles) out << "file " << id << " " << file << "\n";
    for (const emu::PluginBody &body : contents.bodies)
        out << "body " << body.segment << " " << body.where << " [" << body.text.text << "]\n";
    return out.str();
}

// The read, or its error, with the source giving at most `piece` bytes a call.
std::string readInPieces(const std::string &bytes, size_t piece) {
    size_t at = 0;
    emu::SceneSource source = [&](char *into, size_t room, size_t &got, std::string &) {
        got = std::min({room, piece, bytes.size() - at});
        std::copy_n(bytes.data() + at, got, into);
        at += got;
        return true;
    };
    emu::SceneFileContents contents;
    std::string error;
    if (!emu::readTextScene(source, bytes.size(), "pieces.lws", emu::kServerName, contents, error)) return error;
    return summary(contents);
}

std::string readWhole(const std::string &bytes) {
    emu::SceneFileContents contents;
    std::string error;
    if (!emu::readTextScene(bytes, "pieces.lws", emu::kServerName, contents, error)) return error;
    return summary(contents);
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
        "LWSB", "", "LWSC",
    };
    if (fs::is_directory(TESSARUNE_CORPUS_DIR))
        for (const auto &entry : fs::directory_iterator(TESSARUNE_CORPUS_DIR))
            if (entry.path().extension() == ".lws") {
                std::ifstream in(entry.path(), std::ios::binary);
                all.push_back(std::string(std::istreambuf_iterator<char>(in), {}));
            }
    return all;
}

TEST(SceneTextPieces, ReadsAsTheWholeDoesWhereverThePiecesEnd) {
    for (const std::string &scene : scenes()) {
        std::string whole = readWhole(scene);
        for (size_t piece : {1, 2, 3, 7, 64, 4096})
            ASSERT_EQ(readInPieces(scene, piece), whole) << "pieces of " << piece << " of\n" << scene.substr(0, 200);
    }
}

TEST(SceneTextPieces, AFailedReadIsTheError) {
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
TEST(SceneTextPieces, TakesNoMoreThanTheSizeItWasGiven) {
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
    EXPECT_EQ(contents.scene.file.segments.back().text, bytes.substr(0, firstItemEnd));
}

} // namespace
