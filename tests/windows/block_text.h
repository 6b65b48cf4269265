// An instance's block tree held in memory in the text form of scene files:
// `{ TOKEN values` opens a block, sub-blocks are indented two spaces per
// level, `}` closes it; strings are quoted with `\"`, `\\` and `\xHH`
// escapes. The load state reads such text, the save state writes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lwio.h"

struct TextBlock {
    std::string token;
    std::vector<std::string> values; // a string value keeps its quote: `"Hero`
    std::vector<std::unique_ptr<TextBlock>> children;
};

// The blocks of `text` as the children of one root; false with a reason
// when the text is not a well-formed block tree.
bool parseBlockText(const std::string &text, TextBlock &root, std::string &error);

// Reads the children of a root through the operations of an LWLoadState.
struct BlockReader {
    struct Level {
        TextBlock *block;
        size_t nextChild = 0; // the next child `findBlk` looks at
        size_t nextValue = 0; // the next value a read takes
    };
    std::vector<Level> levels;
    LWLoadState state{};

    explicit BlockReader(TextBlock &root);
};

// Writes blocks as text through the operations of an LWSaveState.
struct BlockWriter {
    std::string text;
    std::vector<bool> openLeaves; // one per open block: is it a leaf
    LWSaveState state{};

    BlockWriter();
};
