// The text form of a plug-in's block tree: "{ TOKEN values }" blocks with
// sub-blocks indented two spaces per level, strings in double quotes
// (`\"`, `\\` and `\xHH` for control bytes; every other byte as it is),
// integers in decimal. The reader checks a whole body before any of it is
// handed to a load function, so a load state only ever walks sound input.
#pragma once

#include <cstdint>
#include <functional>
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
    std::vector<TextToken> tokens; // empty when the parser only checked
    std::string_view text;         // the lines given to the parser, first to last, with the line ends between them
};

// Whether a parser keeps the tokens it checks, for a caller that walks them,
// or only checks them, for one that reads the text through a TextBlockReader.
enum class TextTokens { Kept, Dropped };

// Builds TextBlocks line by line.
class TextBlockParser {
  public:
    // `expectedBytes`, the size of the body if known, saves regrowing the
    // token list.
    explicit TextBlockParser(std::string_view source, size_t expectedBytes = 0, TextTokens keep = TextTokens::Kept);
    // `line` lies inside the source, after the line given before it, as
    // forEachLine splits them; false with `reason` for damaged text. A
    // caller that has passed over the line's leading blanks says where they
    // end.
    bool addLine(std::string_view line, int number, std::string &reason, size_t firstWord = 0);
    int depth() const { return static_cast<int>(open_.size()); }
    int innermostOpenLine() const { return open_.empty() ? 0 : open_.back().line; }
    TextBlocks take() { return std::move(blocks_); }

  private:
    TextBlocks blocks_;
    bool keep_;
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

// What becomes of the text a TextBlockReader has walked past: kept, or, in a
// buffer or private file mapping of the caller's own that nothing reads
// again, handed back to the system page by page, so that a large body and
// what is loaded from it are not held at once.
enum class WalkedText { Kept, HandedBack };

// An LWLoadState over the text of checked blocks, read as it is walked: a
// body of a million items is read without a token list of its own.
class TextBlockReader {
  public:
    // Reads `blocks.text`, which must outlive the reader; the parser must
    // have accepted all of it, every block closed.
    explicit TextBlockReader(const TextBlocks &blocks, WalkedText walked = WalkedText::Kept);
    const LWLoadState *state() const { return &state_; }

  private:
    struct Token {
        TextToken::Kind kind;
        size_t begin; // Open: the block's token; String: the escaped text; Number: its digits
        size_t end;
        size_t next; // just past the token
    };
    static LWID findBlk(void *self, const LWBlockIdent *list);
    static void endBlk(void *self);
    static int readStr(void *self, char *buffer, int limit);
    static int readI4(void *self, int32_t *values, int count);
    static int readU4(void *self, uint32_t *values, int count);
    static int depth(void *self);
    // The token at the position, without taking it; false at the end.
    bool peek(Token &token) const;
    // From inside a block to just past its "}".
    void leaveBlock();
    template <typename T> int readNumbers(T *values, int count);

    std::string_view text_;
    size_t position_ = 0;
    int depth_ = 0; // blocks entered and not yet left
    bool handBack_;
    size_t handedBack_ = 0; // the text before this is gone
    LWLoadState state_;
};

// An LWSaveState appending the text form to `out`.
class TextBlockWriter {
  public:
    // With a `drain`, `out` is handed to it at a line end once it holds
    // kDrainBytes and then emptied, so that a large body is written in
    // pieces instead of being held whole.
    using Drain = std::function<void(std::string_view)>;
    static constexpr size_t kDrainBytes = 1 << 16;
    TextBlockWriter(std::string &out, std::string eol, Drain drain = {});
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
    void endLine();

    std::string &out_;
    std::string eol_;
    Drain drain_;
    std::vector<Kind> open_;
    LWSaveState state_;
};

} // namespace emu
