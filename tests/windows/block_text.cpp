// The text form of an instance's blocks, read into a tree and written from
// the save state's calls. Only what crosses to the module is C: the state
// records, their function pointers and the bytes they copy.
#include "block_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns block text into a tree and serves that tree, or gathers new text, through the callbacks of
// the load and save states. Parsing runs a Scanner over the text, one recursive call per nested
// block. A BlockReader then keeps a stack of entered blocks: findBlock pushes, endBlock pops, and
// the value reads advance a cursor in the top one. A BlockWriter appends to one string and keeps a
// stack of open blocks for indentation and closing. Each callback finds its object through the
// data pointer set in the constructors.
constexpr size_t kDeepestNesting = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A cursor over text it only refers to, so the text must outlive it. After a failure `at` stays
// where the trouble was found.
struct Scanner {
    const std::string &text;
    size_t at = 0;
    std::string error;

    explicit Scanner(const std::string &source) : text(source) {}

    void skipSpace() {
        while (at < text.size() && isSpace(text[at])) ++at;
    }
    // Returns false so that a caller can record the reason and give up in one statement.
    bool fail(const char *reason) {
        error = "byte " + std::to_string(at) + ": " + reason;
        return false;
    }
    // A quoted string, kept with its opening quote and unescaped.
    bool quoted(std::string &value) {
        // The kept quote tells a string from a number later: "12" in quotes is stored as `"12`,
        // which readString takes and integer refuses.
        value = "\"";
        for (++at; at < text.size(); ++at) {
            char c = text[at];
            if (c == '"') {
                ++at;
                return true;
            }
            if (c != '\\') {
                value += c;
                continue;
            }
            if (++at >= text.size()) break;
            c = text[at];
            if (c == '"' || c == '\\') {
                value += c;
            } else if (c == 'x' && at + 2 < text.size() && hexDigit(text[at + 1]) >= 0 && hexDigit(text[at + 2]) >= 0) {
                // For `\x41` this is 4 * 16 + 1 = 65, the letter A. The cursor is then left on the
                // last digit, and the loop's own step moves past it.
                value += static_cast<char>(hexDigit(text[at + 1]) * 16 + hexDigit(text[at + 2]));
                at += 2;
            } else {
                return fail("unknown escape");
            }
        }
        return fail("string without its closing quote");
    }
    // Takes everything up to a space or brace. The result may be empty, which the caller must
    // check when it needs a token.
    bool word(std::string &value) {
        size_t start = at;
        while (at < text.size() && !isSpace(text[at]) && text[at] != '{' && text[at] != '}') ++at;
        value = text.substr(start, at - start);
        return true;
    }
    // The rest of a block whose `{` has been read.
    bool block(TextBlock &into, size_t depth) {
        // The outermost block has depth 1, so 64 levels are accepted and the 65th is refused. This
        // bounds the recursion.
        if (depth > kDeepestNesting) return fail("blocks nested too deep");
        skipSpace();
        if (!word(into.token) || into.token.empty()) return fail("a block without a token");
        for (;;) {
            skipSpace();
            if (at >= text.size()) return fail("a block without its '}'");
            if (text[at] == '}') {
                ++at;
                return true;
            }
            if (text[at] == '{') {
                ++at;
                into.children.push_back(std::make_unique<TextBlock>());
                if (!block(*into.children.back(), depth + 1)) return false;
                continue;
            }
            // Here the cursor is on neither a space nor a brace, so a word has at least one
            // character and the loop always moves on. Values and sub-blocks go to separate lists,
            // so their order relative to each other is not kept.
            std::string value;
            if (!(text[at] == '"' ? quoted(value) : word(value))) return false;
            into.values.push_back(std::move(value));
        }
    }
};

BlockReader &reader(void *readData) { return *static_cast<BlockReader *>(readData); }

// Enters the next child whose token is in the list, which ends at an id of 0, and returns its id.
// Children that do not match are passed over for good, and 0 means none is left.
LWID findBlock(void *readData, const LWBlockIdent *list) {
    BlockReader &r = reader(readData);
    BlockReader::Level &level = r.levels.back();
    while (level.nextChild < level.block->children.size()) {
        // The cursor moves before the match is tested, so after endBlock the search goes on with
        // the following sibling.
        TextBlock *child = level.block->children[level.nextChild++].get();
        for (const LWBlockIdent *ident = list; ident != nullptr && ident->id != 0; ++ident) {
            if (ident->token == nullptr || child->token != ident->token) continue;
            // Growing the vector may move its elements, so `level` must not be used after this.
            r.levels.push_back({child});
            return ident->id;
        }
    }
    return 0;
}

void endBlock(void *readData) {
    BlockReader &r = reader(readData);
    // The root level stays even after an extra call, because the other reads rely on the stack not
    // being empty.
    if (r.levels.size() > 1) r.levels.pop_back();
}

// The next value of the entered block, or null when all are read.
const std::string *nextValue(BlockReader &r) {
    BlockReader::Level &level = r.levels.back();
    if (level.nextValue >= level.block->values.size()) return nullptr;
    return &level.block->values[level.nextValue++];
}

// Returns the bytes stored, counting the NUL, or -1. With a limit of 3, `"Hero` gives "He" and
// returns 3. The value is used up even when it is refused or cut short.
int readString(void *readData, char *buffer, int limit) {
    const std::string *value = nextValue(reader(readData));
    if (value == nullptr || value->empty() || (*value)[0] != '"' || limit <= 0) return -1;
    size_t length = value->size() - 1;
    if (length > static_cast<size_t>(limit) - 1) length = static_cast<size_t>(limit) - 1;
    std::memcpy(buffer, value->data() + 1, length);
    buffer[length] = '\0';
    return static_cast<int>(length) + 1;
}

// The whole value must be a decimal number: "12x" leaves `end` before the NUL, and a number too
// large for long long sets errno, which is why it is cleared first.
bool integer(const std::string &value, long long lowest, long long highest, long long &out) {
    if (value.empty() || value[0] == '"') return false;
    errno = 0;
    char *end = nullptr;
    out = std::strtoll(value.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && out >= lowest && out <= highest;
}

// Stops at the first value that is missing or unfit and returns how many were stored. The unfit
// value has been used up by then.
template <typename T> int readIntegers(void *readData, T *values, int count, long long lowest, long long highest) {
    BlockReader &r = reader(readData);
    int read = 0;
    for (; read < count; ++read) {
        const std::string *value = nextValue(r);
        long long number = 0;
        if (value == nullptr || !integer(*value, lowest, highest, number)) break;
        values[read] = static_cast<T>(number);
    }
    return read;
}

int readI4(void *readData, int32_t *values, int count) {
    // The range spans signed and unsigned 32-bit numbers, so 4294967295 is accepted here and
    // stored as -1; readU4 in turn stores -1 as 4294967295.
    return readIntegers(readData, values, count, INT32_MIN, UINT32_MAX);
}

int readU4(void *readData, uint32_t *values, int count) {
    return readIntegers(readData, values, count, INT32_MIN, UINT32_MAX);
}

// The root is not counted, so the depth is 0 until a block is entered.
int readDepth(void *readData) { return static_cast<int>(reader(readData).levels.size()) - 1; }

BlockWriter &writer(void *writeData) { return *static_cast<BlockWriter *>(writeData); }

void beginBlock(void *writeData, const LWBlockIdent *ident, int leaf) {
    BlockWriter &w = writer(writeData);
    // The first sub-block of a block starts the line after its token.
    if (!w.text.empty() && w.text.back() != '\n') w.text += '\n';
    // The indent is taken before this block is pushed: an outermost block gets none, one inside it
    // two spaces.
    w.text.append(2 * w.openLeaves.size(), ' ');
    w.text += "{ ";
    w.text += ident != nullptr && ident->token != nullptr ? ident->token : "?";
    w.openLeaves.push_back(leaf != 0);
}

void endWrittenBlock(void *writeData) {
    BlockWriter &w = writer(writeData);
    // An end without an open block is ignored.
    if (w.openLeaves.empty()) return;
    const bool leaf = w.openLeaves.back();
    w.openLeaves.pop_back();
    if (leaf) {
        w.text += " }\n";
        return;
    }
    // A block of sub-blocks closes on a line of its own, also when empty.
    if (w.text.empty() || w.text.back() != '\n') w.text += '\n';
    // The block is already popped, so the brace lines up with the one that opened it.
    w.text.append(2 * w.openLeaves.size(), ' ');
    w.text += "}\n";
}

// A null pointer is written as an empty string. Quotes, backslashes and control characters are
// escaped in the forms Scanner::quoted reads back; a newline becomes `\x0A`.
void writeString(void *writeData, const char *text) {
    std::string &out = writer(writeData).text;
    out += " \"";
    for (const char *at = text != nullptr ? text : ""; *at != '\0'; ++at) {
        // Unsigned, so that bytes from 0x80 up do not compare as negative and be taken for control
        // characters.
        const auto byte = static_cast<unsigned char>(*at);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

template <typename T> void writeIntegers(void *writeData, const T *values, int count) {
    std::string &out = writer(writeData).text;
    for (int i = 0; i < count; ++i) {
        out += ' ';
        out += std::to_string(values[i]);
    }
}

void writeI4(void *writeData, const int32_t *values, int count) { writeIntegers(writeData, values, count); }

void writeU4(void *writeData, const uint32_t *values, int count) { writeIntegers(writeData, values, count); }

int writeDepth(void *writeData) { return static_cast<int>(writer(writeData).openLeaves.size()); }

} // namespace

// Empty text is well formed and adds nothing. After a failure the root keeps the blocks read so
// far, including the unfinished one.
bool parseBlockText(const std::string &text, TextBlock &root, std::string &error) {
    Scanner scan(text);
    for (;;) {
        scan.skipSpace();
        if (scan.at >= text.size()) return true;
        if (text[scan.at] != '{') {
            error = "byte " + std::to_string(scan.at) + ": text outside a block";
            return false;
        }
        ++scan.at;
        root.children.push_back(std::make_unique<TextBlock>());
        if (!scan.block(*root.children.back(), 1)) {
            error = scan.error;
            return false;
        }
    }
}

// The state holds the address of this reader, and the levels point into the tree. So the reader
// must stay where it was built, and the tree must outlive it.
BlockReader::BlockReader(TextBlock &root) {
    levels.push_back({&root});
    state = {
        .ioMode = LWIO_ASCII,
        .readData = this,
        .findBlk = findBlock,
        .endBlk = endBlock,
        .readStr = readString,
        .readI4 = readI4,
        .readU4 = readU4,
        .depth = readDepth,
    };
}

// The state points back at this object, so a copy's state would still write into the first one.
BlockWriter::BlockWriter() {
    state = {
        .ioMode = LWIO_ASCII,
        .writeData = this,
        .beginBlk = beginBlock,
        .endBlk = endWrittenBlock,
        .writeStr = writeString,
        .writeI4 = writeI4,
        .writeU4 = writeU4,
        .depth = writeDepth,
    };
}
