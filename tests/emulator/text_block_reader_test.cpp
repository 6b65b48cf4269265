// The text load state walks a checked body as a scene file holds it: written
// by hand or by other tools, with CR LF line ends, values on the lines after
// their token, and strings holding braces and quotes, which a block skipped
// unread must not take for its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_lines.h"
#include "scene/text_blocks.h"

namespace {

constexpr LWID kA = LWID_('A', 'A', 'A', 'A');
constexpr LWID kB = LWID_('B', 'B', 'B', 'B');
const LWBlockIdent kIdents[] = {{kA, "a"}, {kB, "b"}, {0, nullptr}};

// What a walk through a body read: the blocks found, the values of each.
std::string walk(const LWLoadState *state) {
    std::string seen;
    for (LWID id = state->findBlk(state->readData, kIdents); id != 0; id = state->findBlk(state->readData, kIdents)) {
        seen += id == kA ? "a(" : "b(";
        char text[64];
        int32_t number = 0;
        while (true) {
            if (int stored = state->readStr(state->readData, text, sizeof text); stored > 0) {
                seen += "\"" + std::string(text) + "\" ";
            } else if (state->readI4(state->readData, &number, 1) == 1) {
                seen += std::to_string(number) + " ";
            } else {
                break;
            }
        }
        seen += walk(state);
        seen += ")";
        state->endBlk(state->readData);
    }
    return seen;
}

// The body checked line by line as the scene reader checks it, then walked.
std::string read(const std::string &body) {
    emu::TextBlockParser parser(body, 0, emu::TextTokens::Dropped);
    std::string reason;
    bool checked = emu::forEachLine(
        body, 1, [&](const emu::SceneLine &line) { return parser.addLine(line.text, line.number, reason); });
    EXPECT_TRUE(checked) << reason;
    EXPECT_EQ(parser.depth(), 0);
    emu::TextBlocks blocks = parser.take();
    EXPECT_TRUE(blocks.tokens.empty());
    emu::TextBlockReader reader(blocks);
    return walk(reader.state());
}

TEST(TextBlockReader, WalksBodiesAsFilesHoldThem) {
    struct Case {
        const char *what;
        std::string body;
        std::string walked;
    };
    const Case cases[] = {
        {"values on the token's line", "{ a \"x\" 1 2 }\n", "a(\"x\" 1 2 )"},
        {"values on the lines after it", "{ a\n  \"x\"\n  -3\n}\n", "a(\"x\" -3 )"},
        {"CR LF line ends", "{ a\r\n  1\r\n  { b 2 }\r\n}\r\n", "a(1 b(2 ))"},
        {"tabs between tokens", "{\ta\t7\t}\n", "a(7 )"},
        {"an unknown block skipped with its strings of braces", "{ z \"}\" { y \"{ }\" } \"\\\"}\" }\n{ a 1 }\n",
         "a(1 )"},
        {"an unknown block across lines", "{ z\n  { y\n    \"}}}\"\n  }\n}\n{ b }\n", "b()"},
        {"escapes decoded", "{ a \"q\\\"\\\\\\x41\" }\n", "a(\"q\"\\A\" )"},
        {"blank lines and a last line without its end", "\n{ a 4 }\n\n{ b 5 }", "a(4 )b(5 )"},
        {"the largest and smallest integers", "{ a 4294967295 -2147483648 }\n", "a(-1 -2147483648 )"},
        {"leading zeros", "{ a 007 -0 }\n", "a(7 0 )"},
        {"nothing", "", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(read(c.body), c.walked) << c.what;
}

// A carriage return inside a line is a byte of its word, as the checking
// parser took it; only the one before a line feed ends the line.
TEST(TextBlockReader, ACarriageReturnInsideALineBelongsToItsWord) {
    const LWID kOdd = LWID_('O', 'D', 'D', ' ');
    const LWBlockIdent odd[] = {{kOdd, "a\rb"}, {0, nullptr}};
    std::string body = "{ a\rb 9 }\r\n";
    emu::TextBlockParser parser(body, 0, emu::TextTokens::Dropped);
    std::string reason;
    ASSERT_TRUE(emu::forEachLine(body, 1, [&](const emu::SceneLine &line) {
        return parser.addLine(line.text, line.number, reason);
    })) << reason;
    emu::TextBlocks blocks = parser.take();
    emu::TextBlockReader reader(blocks);
    const LWLoadState *state = reader.state();
    ASSERT_EQ(state->findBlk(state->readData, odd), kOdd);
    int32_t value = 0;
    EXPECT_EQ(state->readI4(state->readData, &value, 1), 1);
    EXPECT_EQ(value, 9);
}

// A parser that keeps its tokens gives the same walk as one that only checks.
TEST(TextBlockReader, KeptTokensChangeNothingOfTheWalk) {
    std::string body = "{ a \"x\"\n  { z { y } }\n  { b 1 2 }\n}\n{ b \"}\" }\n";
    emu::TextBlockParser parser(body, body.size());
    std::string reason;
    ASSERT_TRUE(emu::forEachLine(body, 1, [&](const emu::SceneLine &line) {
        return parser.addLine(line.text, line.number, reason);
    })) << reason;
    emu::TextBlocks blocks = parser.take();
    EXPECT_EQ(blocks.tokens.size(), 14u);
    emu::TextBlockReader reader(blocks);
    EXPECT_EQ(walk(reader.state()), read(body));
    EXPECT_EQ(read(body), "a(\"x\" b(1 2 ))b(\"}\" )");
}

} // namespace
