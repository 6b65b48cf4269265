// Chunks of a binary scene that the emulator does not know (another tool's,
// a later version's) are kept where they stood: a scene loaded and saved
// without an edit comes back byte for byte, and edits keep them in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "scene/binary_blocks.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct Chunk {
    std::string id;
    std::string bytes; // header and content
};

// The chunks of a binary scene after its 8-byte header.
std::vector<Chunk> chunksOf(const std::string &scene) {
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 8 <= scene.size();) {
        size_t length = emu::readBigEndian(scene.data() + at + 4);
        chunks.push_back({scene.substr(at, 4), scene.substr(at, 8 + length)});
        at += 8 + length;
    }
    return chunks;
}

std::string join(const std::string &header, const std::vector<Chunk> &chunks) {
    std::string out = header;
    for (const Chunk &chunk : chunks) out += chunk.bytes;
    return out;
}

Chunk unknownChunk(const std::string &id, const std::string &content) {
    std::string bytes = id;
    emu::appendBigEndian(bytes, static_cast<uint32_t>(content.size()));
    return {id, bytes + content};
}

// The unknown chunks of a scene, in order.
std::vector<std::string> unknownChunks(const std::string &scene) {
    std::vector<std::string> found;
    for (const Chunk &chunk : chunksOf(scene))
        if (chunk.id != "TEXT" && chunk.id != "PLUG") found.push_back(chunk.bytes);
    return found;
}

struct BinaryChunks : ModuleFixture {
    std::string binaryOf(const std::string &text, const std::string &name) {
        std::string error;
        EXPECT_TRUE(session.loadScene(text, name, error)) << error;
        return session.saveScene(emu::SceneForm::Binary);
    }
    std::string roundTrip(const std::string &bytes) {
        std::string error;
        EXPECT_TRUE(session.loadScene(bytes, "kept.lwsb", error)) << error;
        return session.saveScene();
    }
};

const Chunk kOther = unknownChunk("XTRA", std::string("other tool's\0bytes\n", 19));
const Chunk kEmpty = unknownChunk("NONE", "");
const Chunk kLines = unknownChunk("NOTE", "AddNullObject 10000009 Not an item\nEndPlugin\n");

TEST_F(BinaryChunks, UnknownChunksAnywhereComeBackByteForByte) {
    const std::string plain = binaryOf(readFile(std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws"), "hero.lws");
    const std::string header = plain.substr(0, 8);
    const std::vector<Chunk> known = chunksOf(plain);
    ASSERT_GE(known.size(), 3u); // TEXT, PLUG, TEXT
    const std::vector<std::vector<Chunk>> additions = {{kOther}, {kEmpty, kLines}, {kLines, kOther, kEmpty}};
    for (const std::vector<Chunk> &added : additions) {
        for (size_t at = 0; at <= known.size(); ++at) {
            SCOPED_TRACE(std::to_string(added.size()) + " unknown chunks before known chunk " + std::to_string(at));
            std::vector<Chunk> chunks = known;
            chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
            const std::string scene = join(header, chunks);
            const std::string saved = roundTrip(scene);
            EXPECT_EQ(saved, scene);
            // The lines inside a chunk are not the scene's.
            EXPECT_EQ(session.itemNamed("Not an item"), nullptr);
        }
    }
}

// A TEXT chunk before an unknown one and another after it stay two, with
// the unknown one between them.
TEST_F(BinaryChunks, UnknownChunkBetweenSceneLinesStaysBetweenThem) {
    const std::string plain = binaryOf("LWSC\n5\n\nAddNullObject 10000000 Root\nAddNullObject 10000001 Tip\n", "two.lws");
    std::vector<Chunk> chunks = chunksOf(plain);
    ASSERT_EQ(chunks.size(), 1u);
    std::string text = chunks[0].bytes.substr(8);
    size_t split = text.find("AddNullObject 10000001");
    auto textChunk = [](const std::string &lines) {
        std::string bytes = "TEXT";
        emu::appendBigEndian(bytes, static_cast<uint32_t>(lines.size()));
        return Chunk{"TEXT", bytes + lines};
    };
    const std::string scene =
        join(plain.substr(0, 8), {textChunk(text.substr(0, split)), kOther, textChunk(text.substr(split))});
    EXPECT_EQ(roundTrip(scene), scene);
    EXPECT_NE(session.itemNamed("Tip"), nullptr);
}

// Moving an item, adding an instance and removing one rewrite the scene's
// own lines and blocks; the unknown chunks stay, in their order, and what is
// written reads back.
TEST_F(BinaryChunks, EditsKeepTheUnknownChunksInOrder) {
    const std::string plain = binaryOf(readFile(std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws"), "hero.lws");
    std::vector<Chunk> chunks = chunksOf(plain);
    ASSERT_GE(chunks.size(), 3u);
    chunks.insert(chunks.begin() + 3, kEmpty);
    chunks.insert(chunks.begin() + 2, kLines);
    chunks.insert(chunks.begin() + 1, kOther);
    const std::string scene = join(plain.substr(0, 8), chunks);
    const std::vector<std::string> expected = {kOther.bytes, kLines.bytes, kEmpty.bytes};
    struct Edit {
        const char *what;
        void (*apply)(BinaryChunks &);
    };
    const Edit edits[] = {
        {"move an item",
         [](BinaryChunks &test) {
             EXPECT_TRUE(test.session.moveItem(test.session.itemNamed("Hips")->id, 3.5, -2));
         }},
        {"add an instance", [](BinaryChunks &test) { test.addMaster(); }},
        {"remove the instance", [](BinaryChunks &test) { test.session.removeAllMasters(); }},
        {"remove it and add another",
         [](BinaryChunks &test) {
             test.session.removeAllMasters();
             test.addMaster();
         }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        std::string error;
        ASSERT_TRUE(session.loadScene(scene, "kept.lwsb", error)) << error;
        edit.apply(*this);
        const std::string saved = session.saveScene();
        EXPECT_EQ(unknownChunks(saved), expected);
        ASSERT_TRUE(session.loadScene(saved, "saved.lwsb", error)) << error;
        EXPECT_EQ(session.saveScene(), saved);
    }
}

// The corpus's scenes, made binary with unknown chunks among their own, and
// any binary scene the corpus holds as it is.
TEST_F(BinaryChunks, CorpusScenesKeepTheirUnknownChunks) {
    const fs::path corpus = TESSARUNE_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no scene corpus at " << corpus;
    int checked = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const std::string bytes = readFile(entry.path());
        std::string error;
        SCOPED_TRACE(name);
        if (bytes.starts_with("LWSB")) {
            EXPECT_EQ(roundTrip(bytes), bytes);
            ++checked;
            continue;
        }
        if (!bytes.starts_with("LWSC") || !session.loadScene(bytes, name, error)) continue;
        const std::string plain = session.saveScene(emu::SceneForm::Binary);
        std::vector<Chunk> chunks = chunksOf(plain);
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(chunks.size() / 2), kOther);
        chunks.push_back(kEmpty);
        const std::string scene = join(plain.substr(0, 8), chunks);
        EXPECT_EQ(roundTrip(scene), scene);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "the corpus at " << corpus << " holds no scene this test can read";
}

} // namespace
