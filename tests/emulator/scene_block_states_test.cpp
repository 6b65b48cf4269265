// The emulator's LWSaveState and LWLoadState in both scene forms: what
// findBlk skips, what endBlk leaves unread, and how the read functions keep
// to their limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "scene/binary_blocks.h"
#include "scene/text_blocks.h"

namespace {

enum class Form { Text, Binary };

constexpr LWID kA = LWID_('A', 'A', 'A', 'A');
constexpr LWID kB = LWID_('B', 'B', 'B', 'B');
constexpr LWID kC = LWID_('C', 'C', 'C', 'C');
constexpr LWID kD = LWID_('D', 'D', 'D', 'D');
constexpr LWID kE = LWID_('E', 'E', 'E', 'E');
// The {0, nullptr} entry ends a list, as findBlk is given no length. Entries are also taken by
// index when writing (&kIdents[2] is c), so their order must stay as it is.
const LWBlockIdent kIdents[] = {{kA, "a"}, {kB, "b"}, {kC, "c"}, {kD, "d"}, {kE, "e"}, {0, nullptr}};
const LWBlockIdent kOnlyA[] = {{kA, "a"}, {0, nullptr}};
const LWBlockIdent kOnlyB[] = {{kB, "b"}, {0, nullptr}};
const LWBlockIdent kOnlyD[] = {{kD, "d"}, {0, nullptr}};
const LWBlockIdent kOnlyE[] = {{kE, "e"}, {0, nullptr}};

// a: "hello world" 1 2 3 | b: { c: 7 } { d: "x" } | e: -5
void writeSample(const LWSaveState *s) {
    const int32_t three[] = {1, 2, 3};
    const uint32_t seven = 7;
    const int32_t minusFive = -5;
    // The last argument of beginBlk tells the two kinds of block apart: 1 opens a leaf, which
    // holds values, and 0 opens a block that holds further blocks.
    s->beginBlk(s->writeData, &kIdents[0], 1);
    s->writeStr(s->writeData, "hello world");
    s->writeI4(s->writeData, three, 3);
    s->endBlk(s->writeData);
    s->beginBlk(s->writeData, &kIdents[1], 0);
    // depth counts the blocks open at this moment: a is already closed, so b alone gives 1.
    EXPECT_EQ(s->depth(s->writeData), 1);
    s->beginBlk(s->writeData, &kIdents[2], 1);
    s->writeU4(s->writeData, &seven, 1);
    s->endBlk(s->writeData);
    s->beginBlk(s->writeData, &kIdents[3], 1);
    s->writeStr(s->writeData, "x");
    s->endBlk(s->writeData);
    // This second endBlk closes b itself. Without it e would be written as a sub-block of b and
    // not at the top.
    s->endBlk(s->writeData);
    s->beginBlk(s->writeData, &kIdents[4], 1);
    s->writeI4(s->writeData, &minusFive, 1);
    s->endBlk(s->writeData);
}

// Writes with `write`, then reads back through a load state of the same form.
struct Stored {
    std::string data;
    emu::TextBlocks text;
    // Just one of the two readers is made, by the form asked for; the other stays null. Members
    // are destroyed in reverse order, so the readers go before the data and text they were built
    // from.
    std::unique_ptr<emu::TextBlockReader> textReader;
    std::unique_ptr<emu::BinaryBlockReader> binaryReader;
    // Belongs to whichever reader was made, and is used the same way for both forms, so the tests
    // need not know which it is.
    const LWLoadState *state = nullptr;

    // Takes any callable that accepts a const LWSaveState pointer. The EXPECT checks in here
    // record a failure without stopping, so the test body still runs afterwards.
    template <typename Write> Stored(Form form, Write write) {
        if (form == Form::Text) {
            emu::TextBlockWriter writer(data, "\n");
            write(writer.state());
            // finish() also closes blocks the callable left open, so it has to come before data is
            // parsed.
            writer.finish();
            emu::TextBlockParser parser(data);
            std::string reason;
            int number = 0;
            size_t start = 0;
            // Feeds the parser one line at a time without the newline, relying on the writer to
            // end each line with one. For "{ name }\n" the newline is at 8, so eight characters
            // are passed and start becomes 9, the size, which ends the loop.
            while (start < data.size()) {
                size_t end = data.find('\n', start);
                EXPECT_TRUE(parser.addLine(std::string_view(data).substr(start, end - start), ++number, reason))
                    << reason << "\n"
                    << data;
                start = end + 1;
            }
            // The parser is local to this branch, so its result is moved into the member before a
            // reader is built on it.
            text = parser.take();
            textReader = std::make_unique<emu::TextBlockReader>(text);
            state = textReader->state();
        } else {
            emu::BinaryBlockWriter writer(data);
            write(writer.state());
            writer.finish();
            size_t offset = 0;
            std::string reason;
            // The same bytes must pass the structural check before a reader is put on them; offset
            // and reason serve the failure message.
            EXPECT_TRUE(emu::checkBinaryBlocks(data, offset, reason)) << offset << ": " << reason;
            binaryReader = std::make_unique<emu::BinaryBlockReader>(data);
            state = binaryReader->state();
        }
    }
    // Answers the ID of the block it entered, to be paired with end(), or 0 when the current block
    // has no further match. On 0 nothing was entered.
    LWID find(const LWBlockIdent *list) { return state->findBlk(state->readData, list); }
    void end() { state->endBlk(state->readData); }
};

struct BlockStates : ::testing::TestWithParam<Form> {};

TEST_P(BlockStates, FindBlkSkipsBlocksNotInItsListAndAnswersZeroAtTheEnd) {
    Stored stored(GetParam(), writeSample);
    // e follows two top-level blocks, and d inside b comes before it too, so reaching it takes
    // skipping whole blocks with their contents.
    EXPECT_EQ(stored.find(kOnlyE), kE); // a and b (with its sub-blocks) skipped unread
    int32_t value = 0;
    EXPECT_EQ(stored.state->readI4(stored.state->readData, &value, 1), 1);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(stored.state->depth(stored.state->readData), 1);
    stored.end();
    EXPECT_EQ(stored.find(kIdents), 0u);
    // Asking again at the end must give the same answer, not start over from the first block.
    EXPECT_EQ(stored.find(kIdents), 0u);
    stored.end(); // at the top: nothing to leave
    EXPECT_EQ(stored.state->depth(stored.state->readData), 0);
}

TEST_P(BlockStates, EndBlkSkipsWhatWasNotReadAndFindBlkStaysInsideItsBlock) {
    Stored stored(GetParam(), writeSample);
    EXPECT_EQ(stored.find(kOnlyA), kA);
    char text[32];
    // The result counts the terminating zero: 11 characters and 1 make 12.
    EXPECT_EQ(stored.state->readStr(stored.state->readData, text, sizeof text), 12);
    EXPECT_STREQ(text, "hello world");
    stored.end(); // the three integers are left unread
    EXPECT_EQ(stored.find(kOnlyB), kB);
    EXPECT_EQ(stored.find(kOnlyD), kD); // c skipped
    // b and d are both open, hence 2; the skipped c adds nothing.
    EXPECT_EQ(stored.state->depth(stored.state->readData), 2);
    EXPECT_EQ(stored.state->readStr(stored.state->readData, text, sizeof text), 2);
    EXPECT_STREQ(text, "x");
    stored.end();
    EXPECT_EQ(stored.find(kIdents), 0u); // the end of b, not e beyond it
    stored.end();
    // kIdents accepts every block, so getting e shows that the position after leaving b is just
    // past b.
    EXPECT_EQ(stored.find(kIdents), kE);
}

TEST_P(BlockStates, ReadStrKeepsToItsLimitAndReadsSkipTheRest) {
    Stored stored(GetParam(), writeSample);
    ASSERT_EQ(stored.find(kOnlyA), kA);
    char buffer[12];
    // The filler makes a write beyond the limit visible, which a zeroed buffer would hide.
    std::memset(buffer, '#', sizeof buffer);
    // A limit of 6 leaves room for five characters and the terminating zero, and the result counts
    // what was stored, not the full length of 12.
    EXPECT_EQ(stored.state->readStr(stored.state->readData, buffer, 6), 6);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(buffer[6], '#'); // nothing written past the limit
    int32_t values[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(stored.state->readI4(stored.state->readData, values, 5), 3);
    // Five values are asked for and three exist. Starting at 1 shows the cut-off " world" was
    // skipped and not taken for a value; the two nines show that unfilled places are left alone.
    EXPECT_EQ(std::vector<int32_t>(values, values + 5), (std::vector<int32_t>{1, 2, 3, 9, 9}));
    // Nothing is left in a, and a missing string answers -1, which differs from any stored length.
    EXPECT_EQ(stored.state->readStr(stored.state->readData, buffer, 6), -1);
    stored.end();
    ASSERT_EQ(stored.find(kOnlyB), kB);
    ASSERT_EQ(stored.find(kIdents), kC);
    uint32_t unsignedValue = 0;
    EXPECT_EQ(stored.state->readU4(stored.state->readData, &unsignedValue, 1), 1);
    EXPECT_EQ(unsignedValue, 7u);
}

TEST_P(BlockStates, ValuesOutsideALeafAndBlocksInsideOneAreDropped) {
    Stored stored(GetParam(), [](const LWSaveState *s) {
        const int32_t one = 1;
        s->writeI4(s->writeData, &one, 1); // at the top
        s->beginBlk(s->writeData, &kIdents[0], 0);
        // a was opened with 0, as a block of blocks, so it takes no values of its own and the
        // string is dropped.
        s->writeStr(s->writeData, "in a block of blocks");
        s->beginBlk(s->writeData, &kIdents[1], 1);
        s->beginBlk(s->writeData, &kIdents[2], 1); // inside a leaf
        s->writeI4(s->writeData, &one, 1);
        // Pairs with the dropped c. It must not close b, or "kept" would land in a and be lost.
        s->endBlk(s->writeData);
        s->writeStr(s->writeData, "kept");
        // left open: finish() closes both
    });
    ASSERT_EQ(stored.find(kIdents), kA);
    ASSERT_EQ(stored.find(kIdents), kB);
    char text[16];
    EXPECT_EQ(stored.state->readStr(stored.state->readData, text, sizeof text), 5);
    EXPECT_STREQ(text, "kept");
    // c was not stored, so b has no sub-block to find. The failed search leaves the reader in b,
    // and the end() below leaves b for a.
    EXPECT_EQ(stored.find(kIdents), 0u);
    stored.end();
    EXPECT_EQ(stored.find(kIdents), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothForms, BlockStates, ::testing::Values(Form::Text, Form::Binary),
                         [](const auto &info) { return info.param == Form::Text ? "Text" : "Binary"; });

TEST(TextBlocks, AnyEightBitNameRoundTripsByteForByte) {
    std::string name;
    // Starts at 1 because a zero would end the C string. The counter is an int, as an unsigned
    // char could not reach 256 to stop the loop.
    for (int byte = 1; byte < 256; ++byte) name += static_cast<char>(byte);
    name += "\x83\x5C\x95\x5C"; // Shift_JIS characters whose second byte is a backslash
    Stored stored(Form::Text, [&](const LWSaveState *s) {
        s->beginBlk(s->writeData, &kIdents[0], 1);
        s->writeStr(s->writeData, name.c_str());
        s->endBlk(s->writeData);
    });
    EXPECT_NE(stored.data.find("\\x01\\x02"), std::string::npos);
    // Byte 0x22 is the quote and 0x23 the '#', so the escaped quote must stand right before it.
    EXPECT_NE(stored.data.find("\\\"#"), std::string::npos);
    // Each backslash byte is doubled while 0x83 and 0x95 stay raw, and the last quote closes the
    // string.
    EXPECT_NE(stored.data.find("\x83\\\\\x95\\\\\""), std::string::npos);
    EXPECT_EQ(stored.data.find('\n'), stored.data.size() - 1); // one line
    ASSERT_EQ(stored.find(kOnlyA), kA);
    char text[300];
    // 255 bytes and the 4 added make 259, so 260 with the terminating zero, which fits the 300 of
    // the buffer.
    EXPECT_EQ(stored.state->readStr(stored.state->readData, text, sizeof text), static_cast<int>(name.size()) + 1);
    EXPECT_EQ(std::string(text), name);
}

TEST(TextBlocks, SharedTokensResolveByTheListAsked) {
    const LWBlockIdent outer[] = {{LWID_('C', 'N', 'A', 'M'), "name"}, {0, nullptr}};
    const LWBlockIdent inner[] = {{LWID_('T', 'N', 'A', 'M'), "name"}, {0, nullptr}};
    Stored stored(Form::Text, [&](const LWSaveState *s) {
        s->beginBlk(s->writeData, &outer[0], 1);
        s->endBlk(s->writeData);
    });
    EXPECT_EQ(stored.data, "{ name }\n");
    // The text holds the token alone, not the ID it was written with, so the ID comes from the
    // list passed to findBlk: written as CNAM, found as TNAM.
    EXPECT_EQ(stored.find(inner), LWID_('T', 'N', 'A', 'M'));
}

TEST(TextBlocks, IntegersSpanBothSignedAndUnsignedRanges) {
    Stored stored(Form::Text, [](const LWSaveState *s) {
        const int32_t lowest = INT32_MIN;
        const uint32_t highest = UINT32_MAX;
        s->beginBlk(s->writeData, &kIdents[0], 1);
        s->writeI4(s->writeData, &lowest, 1);
        s->writeU4(s->writeData, &highest, 1);
        s->endBlk(s->writeData);
    });
    EXPECT_EQ(stored.data, "{ a -2147483648 4294967295 }\n");
    ASSERT_EQ(stored.find(kOnlyA), kA);
    uint32_t asUnsigned = 0;
    int32_t asSigned = 0;
    // Each value is read back through the other type. The 32 bits are kept: -2147483648 becomes
    // 0x80000000 and 4294967295 becomes -1.
    EXPECT_EQ(stored.state->readU4(stored.state->readData, &asUnsigned, 1), 1);
    EXPECT_EQ(stored.state->readI4(stored.state->readData, &asSigned, 1), 1);
    EXPECT_EQ(asUnsigned, 0x80000000u);
    EXPECT_EQ(asSigned, -1);
}

} // namespace
