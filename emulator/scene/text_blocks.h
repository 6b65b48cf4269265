// The text form of a plug-in's block tree: "{ TOKEN values }" blocks with
// sub-blocks indented two spaces per level, strings in double quotes
// (`\"`, `\\` and `\xHH` for control bytes; every other byte as it is),
// integers in decimal. The reader checks a whole body before any of it is
// handed to a load function, so a load state only ever walks sound input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lwio.h"

namespace emu {

// Deeper nesting is refused as damage; real scenes nest a handful of levels.
constexpr int kMaxBlockDepth = 1000;

struct TextToken {
    enum Kind : uint8_t { Open, Close, String, Number };
    Kind kind;
    uint32_t value;  // Open: index of the matching Close; Number: the 32 bits
    uint32_t offset; // Open: the block's token; String: the text between the quotes (escaped)
    uint32_t length;
};

// The checked tokens of one body; offsets point into the scanned buffer,
// which must outlive them.
struct TextBlocks {
    std::string_view source;
    std::vector<TextToken> tokens;
};

// Builds TextBlocks line by line.
class TextBlockParser {
  public:
    // `expectedBytes`, the size of the body if known, saves regrowing the
    // token list.
    explicit TextBlockParser(std::string_view source, size_t expectedBytes = 0);
    // `line` lies inside the source; false with `reason` for damaged text.
    bool addLine(std::string_view line, int number, std::string &reason);
    int depth() const { return static_cast<int>(open_.size()); }
    int innermostOpenLine() const { return open_.empty() ? 0 : open_.back().line; }
    TextBlocks take() { return std::move(blocks_); }

  private:
    TextBlocks blocks_;
    struct Open {
        uint32_t token; // an Open token still waiting for its Close
        int line;
    };
    std::vector<Open> open_;
};

// Decodes the escapes of a checked string into at most `limit` - 1 bytes plus
// the terminator; returns the bytes stored, terminator included.
int decodeString(std::string_view escaped, char *buffer, int limit);
// The quoted, escaped form of a name.
void appendQuoted(std::string &out, std::string_view text);

// An LWLoadState over checked tokens.
class TextBlockReader {
  public:
    explicit TextBlockReader(const TextBlocks &blocks);
    const LWLoadState *state() const { return &state_; }

  private:
    static LWID findBlk(void *self, const LWBlockIdent *list);
    static void endBlk(void *self);
    static int readStr(void *self, char *buffer, int limit);
    static int readI4(void *self, int32_t *values, int count);
    static int readU4(void *self, uint32_t *values, int count);
    static int depth(void *self);
    size_t blockEnd() const;

    const TextBlocks &blocks_;
    size_t position_ = 0;
    std::vector<size_t> open_; // index of the Close token of each entered block
    LWLoadState state_;
};

// An LWSaveState appending the text form to `out`.
class TextBlockWriter {
  public:
    TextBlockWriter(std::string &out, std::string eol);
    const LWSaveState *state() const { return &state_; }
    // Closes whatever the save function left open.
    void finish();

  private:
    static void beginBlk(void *self, const LWBlockIdent *ident, int leaf);
    static void endBlk(void *self);
    static void writeStr(void *self, const char *text);
    static void writeI4(void *self, const int32_t *values, int count);
    static void writeU4(void *self, const uint32_t *values, int count);
    static int depth(void *self);
    enum Kind : char { Node, Leaf, Dropped };
    bool inLeaf() const;
    void indent(size_t level);

    std::string &out_;
    std::string eol_;
    std::vector<Kind> open_;
    LWSaveState state_;
};

} // namespace emu
