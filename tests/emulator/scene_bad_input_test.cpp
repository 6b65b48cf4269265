// Damaged scene files of both forms: each gives an error naming the file and
// the line or byte, and the session keeps the scene and instances it had.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module_fixture.h"
#include "scene/binary_blocks.h"

namespace {

constexpr char kGood[] = "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Good\" }\nEndPlugin\n"
                         "AddNullObject 10000000 Root\n";

struct BadInput {
    const char *what;
    std::string bytes;
    std::string error; // the whole message
};

std::string repeated(const std::string &part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
}

std::string text(const std::string &body) { return "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n" + body; }

std::string bigEndian(uint32_t value) {
    std::string out;
    emu::appendBigEndian(out, value);
    return out;
}

std::string chunk(const char *id, const std::string &content) {
    return std::string(id, 4) + bigEndian(static_cast<uint32_t>(content.size())) + content;
}

std::string binary(const std::string &chunks) { return std::string("LWSB") + bigEndian(1) + chunks; }

std::string plug(const std::string &tree) {
    std::string header = "Plugin MasterHandler 1 Tessarune\n", closing = "EndPlugin\n";
    return chunk("PLUG", bigEndian(static_cast<uint32_t>(header.size())) + header +
                             bigEndian(static_cast<uint32_t>(closing.size())) + closing + tree);
}

// One line of a PLUG chunk's frame: its length and its bytes.
std::string framedLine(const std::string &line) { return bigEndian(static_cast<uint32_t>(line.size())) + line; }

std::string block(const char *id, char kind, const std::string &content) {
    return std::string(id, 4) + kind + bigEndian(static_cast<uint32_t>(content.size())) + content;
}

// A million nested blocks of sub-blocks, each holding the next.
std::string deepTree(size_t depth) {
    std::string out(depth * emu::kBlockHeaderSize, '\0');
    for (size_t i = 0; i < depth; ++i) {
        char *at = out.data() + i * emu::kBlockHeaderSize;
        std::memcpy(at, "TBLK", 4);
        uint32_t length = static_cast<uint32_t>((depth - i - 1) * emu::kBlockHeaderSize);
        for (int b = 0; b < 4; ++b) at[5 + b] = static_cast<char>(length >> (24 - 8 * b));
    }
    return out;
}

struct SceneBadInput : ModuleFixture {
    std::string saved(emu::SceneForm form = emu::SceneForm::Text) { return session.saveScene(form); }
    void expectRefused(const BadInput &input) {
        SCOPED_TRACE(input.what);
        const emu::MasterInstance *before = session.instances.empty() ? nullptr : session.instances[0].get();
        std::string error;
        EXPECT_FALSE(session.loadScene(input.bytes, "bad.lws", error));
        EXPECT_EQ(error, input.error);
        ASSERT_EQ(session.instances.size(), 1u);
        EXPECT_EQ(session.instances[0].get(), before);
        ASSERT_EQ(session.scene.items.size(), 1u);
        EXPECT_EQ(saved(), kGood);
    }
    void SetUp() override {
        ModuleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(session.loadScene(kGood, "good.lws", error)) << error;
    }
};

TEST_F(SceneBadInput, DamagedTextScenes) {
    const BadInput cases[] = {
        {"empty file", "", "bad.lws:1: not a Layout scene (the file is empty)"},
        {"wrong first line", "LWSX\n5\n", "bad.lws:1: not a Layout scene (the first line is not LWSC)"},
        {"truncated inside a block", text("{ name \"Hero\" }\n{ tab\n  { w 4"),
         "bad.lws:4: Plugin block without EndPlugin"},
        {"block not closed", text("{ tab\n  { name \"x\" }\nEndPlugin\n"),
         "bad.lws:5: block not closed before EndPlugin (line 7)"},
        {"block closed twice", text("{ name \"x\" } }\nEndPlugin\n"), "bad.lws:5: } without a matching {"},
        {"missing EndPlugin of another plug-in", "LWSC\n3\nPlugin MasterHandler 1 Other\n1\n",
         "bad.lws:3: Plugin block without EndPlugin"},
        {"EndPlugin alone", "LWSC\n3\nEndPlugin\n", "bad.lws:3: EndPlugin without a Plugin line"},
        {"string without its closing quote", text("{ name \"Hero }\nEndPlugin\n"),
         "bad.lws:5: string without its closing quote"},
        {"escape cut off at the line's end", text("{ name \"Hero\\"),
         "bad.lws:5: escape cut off at the end of the line"},
        {"hex escape cut off", text("{ name \"ab\\x4\" }\nEndPlugin\n"),
         "bad.lws:5: escape \\x cut off: it needs two hexadecimal digits"},
        {"unknown escape", text("{ name \"a\\qb\" }\nEndPlugin\n"), "bad.lws:5: unknown escape \\q"},
        {"not a number", text("{ tab\n  { w 4x0 }\n}\nEndPlugin\n"), "bad.lws:6: not a number: 4x0"},
        {"number too large", text("{ w 4294967296 }\nEndPlugin\n"), "bad.lws:5: number out of range: 4294967296"},
        {"number too small", text("{ w -2147483649 }\nEndPlugin\n"), "bad.lws:5: number out of range: -2147483649"},
        {"block without a token", text("{ \"name\" }\nEndPlugin\n"), "bad.lws:5: a block needs a token after {"},
        {"a million nested blocks", text(repeated("{ tab\n", 1000000)),
         "bad.lws:1005: blocks nested more than 1000 deep"},
        {"a million nested blocks outside plug-ins", "LWSC\n3\n" + repeated("{ Envelope\n", 1000000),
         "bad.lws:1003: blocks nested more than 1000 deep"},
        {"unclosed block outside plug-ins", "LWSC\n3\n{ Envelope\n  1\n",
         "bad.lws:3: { block not closed before the end of the file"},
        {"stray } outside plug-ins", "LWSC\n3\n}\n", "bad.lws:3: } without a matching {"},
        {"parent that is not an ID", "LWSC\n5\nAddNullObject 10000000 A\nParentItem 1000000Z\n",
         "bad.lws:4: ParentItem needs a hexadecimal item ID"},
        {"Schematic position that is not a number", "LWSC\n5\nAddNullObject 10000000 A\nSchematicPosition 1 y\n",
         "bad.lws:4: SchematicPosition needs two numbers"},
        {"point count NaN", "LWSC\n5\nAddNullObject 10000000 A\nNumPoints nan\n", "bad.lws:4: NumPoints needs a count"},
        {"point count infinite", "LWSC\n5\nAddNullObject 10000000 A\nNumPoints inf\n",
         "bad.lws:4: NumPoints needs a count"},
        {"point count beyond an int", "LWSC\n5\nAddNullObject 10000000 A\nNumPoints 1e10\n",
         "bad.lws:4: NumPoints needs a count"},
        {"Schematic position beyond a double and NaN",
         "LWSC\n5\nAddNullObject 10000000 A\nSchematicPosition 1e999 nan\n",
         "bad.lws:4: SchematicPosition needs two numbers"},
        {"Schematic position in hexadecimal", "LWSC\n5\nAddNullObject 10000000 A\nSchematicPosition 0x1p3 0\n",
         "bad.lws:4: SchematicPosition needs two numbers"},
        {"Schematic position -infinity", "LWSC\n5\nAddNullObject 10000000 A\nSchematicPosition 0 -infinity\n",
         "bad.lws:4: SchematicPosition needs two numbers"},
        {"lock NaN", "LWSC\n5\nAddNullObject 10000000 A\nItemLock nan\n", "bad.lws:4: ItemLock needs a number"},
        {"a long number is quoted in part", text("{ w " + std::string(100000, '7') + " }\nEndPlugin\n"),
         "bad.lws:5: number out of range: " + std::string(80, '7') + "... (100000 bytes)"},
        {"a long word is quoted in part", text("{ w 1" + std::string(1000, 'x') + " }\nEndPlugin\n"),
         "bad.lws:5: not a number: 1" + std::string(79, 'x') + "... (1001 bytes)"},
    };
    for (const BadInput &input : cases) expectRefused(input);
}

TEST_F(SceneBadInput, DamagedBinaryScenes) {
    const std::string lines = chunk("TEXT", "LWSC\n5\n");
    const std::string cnam = block("CNAM", 1, std::string("Hero\0", 5));
    const BadInput cases[] = {
        {"magic alone", "LWSB", "bad.lws: byte 4: file cut off in its header"},
        {"unknown version", std::string("LWSB") + bigEndian(7), "bad.lws: byte 4: unknown binary scene version 7"},
        {"chunk header cut off", binary(lines + "TEX"), "bad.lws: byte 23: chunk header cut off"},
        {"chunk length past the end", binary(lines + "TEXT" + bigEndian(100) + "LWSC"),
         "bad.lws: byte 27: chunk length 100 runs past the end of the file"},
        {"no scene lines", binary(""), "bad.lws: byte 8: no scene lines (no LWSC line)"},
        {"scene lines without LWSC", binary(chunk("TEXT", "LWSX\n")),
         "bad.lws: byte 16: the scene lines do not start with LWSC"},
        {"plug-in before the scene lines", binary(plug(cnam)), "bad.lws: byte 8: PLUG chunk before the LWSC line"},
        {"plug-in inside another block", binary(chunk("TEXT", "LWSC\n5\nPlugin MasterHandler 1 Other\n") + plug(cnam)),
         "bad.lws: byte 52: PLUG chunk inside a plug-in or { } block"},
        {"block length past its chunk", binary(lines + plug(std::string("CNAM\1", 5) + bigEndian(50) + "Hero")),
         "bad.lws: byte 87: block length 50 runs past the end of its data"},
        {"block length past its parent",
         binary(lines + plug(block("TBLK", 0, std::string("TNAM\1", 5) + bigEndian(3) + "ab") + cnam)),
         "bad.lws: byte 96: block length 3 runs past the end of its enclosing block"},
        {"block header cut off", binary(lines + plug(cnam + "TBL")), "bad.lws: byte 96: block header cut off"},
        {"bad block kind", binary(lines + plug(block("CNAM", 2, ""))), "bad.lws: byte 86: block kind must be 0 or 1"},
        {"PLUG line length past its chunk", binary(lines + chunk("PLUG", bigEndian(99) + "Plugin")),
         "bad.lws: byte 31: line length 99 runs past its chunk"},
        {"PLUG of another plug-in", binary(lines + chunk("PLUG", bigEndian(6) + "Plugin" + bigEndian(9) + "EndPlugin")),
         "bad.lws: byte 35: PLUG chunk without a Tessarune Plugin line"},
        {"a million nested blocks", binary(lines + plug(deepTree(1000000))),
         "bad.lws: byte 9082: blocks nested more than 1000 deep"},
        {"damaged scene lines", binary(chunk("TEXT", "LWSC\n5\nAddNullObject 10000000 A\nParentItem x\n")),
         "bad.lws: byte 48: ParentItem needs a hexadecimal item ID"},
        {"unclosed block in the scene lines", binary(chunk("TEXT", "LWSC\n5\n{ Envelope\n")),
         "bad.lws: byte 34: { block not closed before the end of the file (scene line 3)"},
        // What the writer never makes: lines that the text form would join
        // or split otherwise than the binary reader reads them.
        {"scene lines without a line end before a PLUG chunk",
         binary(chunk("TEXT", "LWSC\n5\nAddNullObject 10000000 Hips") + plug(cnam)),
         "bad.lws: byte 50: the TEXT chunk before this chunk ends inside a line (its last line has no line end)"},
        {"TEXT chunks split inside a line",
         binary(chunk("TEXT", "LWSC\n5\nAddNullObject 10000000 Hi") + chunk("TEXT", "ps\n")),
         "bad.lws: byte 48: the TEXT chunk before this chunk ends inside a line (its last line has no line end)"},
        {"frame lines without line ends",
         binary(lines + chunk("PLUG", framedLine("Plugin MasterHandler 1 Tessarune") + framedLine("EndPlugin"))),
         "bad.lws: byte 35: the PLUG chunk's Plugin line is not one line ending in a line end"},
        {"a Plugin frame of two lines",
         binary(lines +
                chunk("PLUG", framedLine("Plugin MasterHandler 1 Tessarune\nJUNK LINE\n") + framedLine("EndPlugin\n"))),
         "bad.lws: byte 35: the PLUG chunk's Plugin line is not one line ending in a line end"},
        {"an EndPlugin frame of more lines",
         binary(lines + chunk("PLUG", framedLine("Plugin MasterHandler 1 Tessarune\n") +
                                          framedLine("EndPlugin junk\n{ broken\n") + cnam)),
         "bad.lws: byte 72: the PLUG chunk's EndPlugin line is not one line ending in a line end"},
        {"an EndPlugin frame without its line end",
         binary(lines + chunk("PLUG", framedLine("Plugin MasterHandler 1 Tessarune\r\n") + framedLine("EndPlugin"))),
         "bad.lws: byte 73: the PLUG chunk's EndPlugin line is not one line ending in a line end"},
        {"a PLUG chunk of another kind of frame",
         binary(lines + chunk("PLUG", framedLine("Plugin MasterHandler 1 Tessarune\n") + framedLine("Envelope\n"))),
         "bad.lws: byte 72: PLUG chunk without its EndPlugin line"},
    };
    for (const BadInput &input : cases) expectRefused(input);
}

// Every cut of a sound binary scene either reads (a cut between chunks) or is
// refused with the session unchanged.
TEST_F(SceneBadInput, EveryTruncationOfABinarySceneIsHandled) {
    std::string error, whole;
    emu::Session other;
    ASSERT_TRUE(emu::loadModule(other, TESSARUNE_MODULE_PATH, error)) << error;
    ASSERT_TRUE(other.loadScene(kGood, "good.lws", error)) << error;
    whole = other.saveScene(emu::SceneForm::Binary);
    int refused = 0;
    for (size_t size = 0; size < whole.size(); ++size) {
        emu::Session &session = other;
        std::string cut = whole.substr(0, size);
        std::string before = session.saveScene(emu::SceneForm::Binary);
        if (session.loadScene(cut, "cut.lwsb", error)) {
            ASSERT_TRUE(session.loadScene(whole, "good.lwsb", error)) << error;
            continue;
        }
        refused += 1;
        EXPECT_EQ(error.rfind("cut.lwsb", 0), 0u) << error;
        std::string after = session.saveScene(emu::SceneForm::Binary);
        EXPECT_EQ(after, whole) << "cut at " << size;
    }
    EXPECT_GT(refused, static_cast<int>(whole.size()) - 5);
}

} // namespace
