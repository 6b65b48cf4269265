// Scene files split into lines: the 64-byte line-end search against a plain
// search for '\n', wherever the line ends fall across its blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_lines.h"

namespace {

struct Split {
    std::string text, full;
    size_t offset;
    int number;
    bool operator==(const Split &) const = default;
};

std::vector<Split> split(std::string_view bytes, int firstNumber = 1) {
    std::vector<Split> lines;
    emu::forEachLine(bytes, firstNumber, [&](const emu::SceneLine &line) {
        lines.push_back({std::string(line.text), std::string(line.full), line.offset, line.number});
        return true;
    });
    return lines;
}

// What a line splitter must answer, one '\n' at a time.
std::vector<Split> reference(std::string_view bytes, int firstNumber = 1) {
    std::vector<Split> lines;
    size_t start = 0;
    int number = firstNumber;
    while (start < bytes.size()) {
        size_t newline = bytes.find('\n', start);
        size_t next = newline == std::string_view::npos ? bytes.size() : newline + 1;
        size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        if (end > start && bytes[end - 1] == '\r') end -= 1;
        lines.push_back({std::string(bytes.substr(start, end - start)), std::string(bytes.substr(start, next - start)),
                         start, number++});
        start = next;
    }
    return lines;
}

TEST(SceneLines, EndingsAsTheFileHasThem) {
    struct Case {
        const char *what;
        std::string bytes;
        std::vector<Split> lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"no line end", "LWSC", {{"LWSC", "LWSC", 0, 1}}},
        {"LF", "a\nb\n", {{"a", "a\n", 0, 1}, {"b", "b\n", 2, 2}}},
        {"CR LF", "a\r\n\r\nb", {{"a", "a\r\n", 0, 1}, {"", "\r\n", 3, 2}, {"b", "b", 5, 3}}},
        {"a lone CR stays in its line", "a\rb\n\r", {{"a\rb", "a\rb\n", 0, 1}, {"", "\r", 4, 2}}},
        {"only the CR before the LF is the ending", "a\r\r\n", {{"a\r", "a\r\r\n", 0, 1}}},
        {"empty lines", "\n\n", {{"", "\n", 0, 1}, {"", "\n", 1, 2}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(split(c.bytes), c.lines) << c.what;
        EXPECT_EQ(reference(c.bytes), c.lines) << c.what;
    }
}

// Every line length from 0 to 200 in turn, so that line ends fall on every
// place of a 64-byte block and lines run across one, two and three blocks.
TEST(SceneLines, LineEndsAnywhereInTheSearchBlocks) {
    std::string bytes;
    for (size_t length = 0; length <= 200; ++length) {
        bytes.append(length, static_cast<char>('a' + length % 26));
        bytes += length % 3 == 0 ? "\r\n" : "\n";
    }
    for (size_t cut : {bytes.size(), bytes.size() - 1, bytes.size() - 70}) {
        std::string_view part(bytes.data(), cut);
        EXPECT_EQ(split(part, 7), reference(part, 7)) << cut;
    }
}

TEST(SceneLines, StopsWhenTheVisitorAnswersFalse) {
    int seen = 0;
    EXPECT_FALSE(emu::forEachLine("a\nb\nc\n", 1, [&](const emu::SceneLine &line) {
        seen += 1;
        return line.number < 2;
    }));
    EXPECT_EQ(seen, 2);
}

} // namespace
