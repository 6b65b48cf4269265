// Item lines as the scene reader takes them: Schematic places read to the
// same double as the general parser gives, whichever way they are written,
// and keywords only as whole words.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "scene/scene_items_reader.h"

namespace {

// The x of "SchematicPosition X 0" on a null, or nullopt when the line is refused.
std::optional<double> placeX(const std::string &x) {
    emu::SceneItemsReader reader;
    std::string reason;
    EXPECT_TRUE(reader.line("AddNullObject 10000000 N", reason));
    if (!reader.line("SchematicPosition " + x + " 0", reason)) {
        EXPECT_EQ(reason, "SchematicPosition needs two numbers");
        return std::nullopt;
    }
    return reader.finish().at(0).schemaX;
}

// What from_chars makes of a word, the sign rule of the reader applied.
std::optional<double> general(std::string x) {
    if (x.size() > 1 && x[0] == '+' && x[1] != '-') x.erase(0, 1);
    double value = 0;
    auto [end, error] = std::from_chars(x.data(), x.data() + x.size(), value);
    if (x.empty() || error != std::errc() || end != x.data() + x.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SceneNumbers, PlacesReadAsTheGeneralParserReadsThem) {
    const char *const words[] = {
        "0",
        "-0",
        "0.000000",
        "-0.000000",
        "1.250000",
        "-12.500000",
        "007.50",
        "0.1",
        "0.3",
        "2.675",
        "123456789012345",
        "12345678.9012345",
        "1234567890123456",
        "9007199254740993",
        "0.000000000000001",
        "0.0000000000000001",
        "1e5",
        "1E-5",
        "1.",
        ".5",
        "+1.5",
        "+-1.5",
        "-",
        "1.2.3",
        "1,5",
        "0x10",
        "nan",
        "inf",
        "1e999",
        "",
        "- 1",
    };
    for (const char *word : words) {
        std::optional<double> read = placeX(word), expected = general(word);
        ASSERT_EQ(read.has_value(), expected.has_value()) << word;
        if (read) {
            EXPECT_TRUE(sameBits(*read, *expected)) << word << ": " << *read << " against " << *expected;
        }
    }
}

TEST(SceneNumbers, KeywordsAreWholeWords) {
    struct Case {
        const char *line;
        size_t items;
        bool placed;
    };
    const Case cases[] = {
        {"AddNullObject 10000001 Other", 2, false},  {"AddNullObject\t10000001\tOther", 2, false},
        {"AddNullObjects 10000001 Other", 1, false}, {"AddNull 10000001 Other", 1, false},
        {"SchematicPositions x y", 1, false},        {"SchematicPosition\t1 2", 1, true},
        {"SchematicPosition 1 2", 1, true},          {"  SchematicPosition 1 2", 1, true},
    };
    for (const Case &c : cases) {
        emu::SceneItemsReader reader;
        std::string reason;
        ASSERT_TRUE(reader.line("AddNullObject 10000000 First", reason));
        EXPECT_TRUE(reader.line(c.line, reason)) << c.line << ": " << reason;
        std::vector<emu::Item> items = reader.finish();
        EXPECT_EQ(items.size(), c.items) << c.line;
        EXPECT_EQ(items[0].placed, c.placed) << c.line;
        EXPECT_EQ(emu::SceneItemsReader::isDeclaration(emu::firstWord(c.line)), c.items == 2) << c.line;
    }
}

} // namespace
