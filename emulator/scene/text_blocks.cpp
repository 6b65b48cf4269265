// Text block bodies: the checking tokenizer, the load state that walks its
// tokens, and the save state that writes them.
#include "scene/text_blocks.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "files/input_limits.h"
#include "files/page_advice.h"

namespace emu {

namespace {

// Checks, reads and writes the bodies of text blocks: nested { token ... } groups holding integers
// and quoted strings. The parser goes over a body line by line, refuses bad input with a reason,
// and gathers the lines into one span of text. The reader then walks that span through the load
// callbacks, and leans on the check having passed: it does not report errors of its own. The
// writer does the reverse through the save callbacks, with a stack of open blocks that decides
// what may be written where. Both keep their place in the object the callbacks receive as `self`.
bool isSpace(char c) { return c == ' ' || c == '\t'; }
// Line ends are missing here because the token writer, which uses this, refuses control characters
// separately.
bool endsWord(char c) { return isSpace(c) || c == '{' || c == '}' || c == '"'; }

int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// A line end inside a run of checked lines: "\n", or the "\r" of "\r\n".
bool lineEndsAt(std::string_view text, size_t i) {
    // A "\r" with no "\n" after it is no line end; it counts as part of a word.
    return text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

// The bytes that may end a word, by table: a body holds a word per few bytes.
constexpr std::array<bool, 256> kMayEndWord = [] {
    std::array<bool, 256> ends{};
    for (unsigned char c : {' ', '\t', '{', '}', '"', '\n', '\r'}) ends[c] = true;
    return ends;
}();

// Where the word starting at `i` ends. A line as the parser gets it holds no
// line end, so the parser and the reader split words alike.
size_t wordEnd(std::string_view text, size_t i) {
    for (; i < text.size(); ++i)
        if (kMayEndWord[static_cast<unsigned char>(text[i])] && (text[i] != '\r' || lineEndsAt(text, i))) break;
    return i;
}

// Whether a block's token is `token`, without measuring `token` first: a
// body asks this once per block.
bool isToken(std::string_view name, const char *token) {
    // The test for '\0' comes first, so `token` is never read past its end. The name "Pos" does
    // not match the token "Position": the loop passes, but token[3] is 'i' and not the end.
    for (size_t i = 0; i < name.size(); ++i)
        if (token[i] == '\0' || token[i] != name[i]) return false;
    return token[name.size()] == '\0';
}

enum class Integer { Sound, NotANumber, OutOfRange };

// A decimal integer from -2^31 to 2^32 - 1, kept as its 32 bits so that
// readI4 and readU4 see the same value.
Integer integerBits(std::string_view word, uint32_t &bits) {
    // Needs a word of at least one character. A lone "-" is not a number, and a leading "+" is
    // refused as a non-digit.
    bool negative = word[0] == '-';
    size_t i = negative ? 1 : 0;
    if (i == word.size()) return Integer::NotANumber;
    uint64_t magnitude = 0;
    for (; i < word.size(); ++i) {
        // Characters below '0' wrap round to large unsigned values, so the one comparison with 9
        // refuses both sides.
        auto digit = static_cast<unsigned>(static_cast<unsigned char>(word[i]) - '0');
        if (digit > 9) return Integer::NotANumber;
        // Past 2^32 the value no longer matters, only whether the rest are digits.
        if (magnitude <= 0xffffffffull) magnitude = magnitude * 10 + digit;
    }
    // The negative limit is one larger than the positive signed one: -2147483648 is accepted and
    // -2147483649 is out of range.
    if (negative ? magnitude > 0x80000000ull : magnitude > 0xffffffffull) return Integer::OutOfRange;
    // Subtracting from zero gives the two's complement bits: -1 becomes 0xFFFFFFFF, the same bits
    // as 4294967295.
    bits = negative ? static_cast<uint32_t>(0 - magnitude) : static_cast<uint32_t>(magnitude);
    return Integer::Sound;
}

bool parseInteger(std::string_view word, uint32_t &bits, std::string &reason) {
    switch (integerBits(word, bits)) {
    case Integer::Sound: return true;
    case Integer::NotANumber: reason = "not a number: " + quotedWord(word); return false;
    case Integer::OutOfRange: reason = "number out of range: " + quotedWord(word); return false;
    }
    return false;
}

// The end of a string's escaped text (the index of its closing quote), or
// npos with `reason`.
size_t scanString(std::string_view line, size_t start, std::string &reason) {
    // Escapes are stepped over whole, so an escaped quote does not end the string. The text is
    // only checked here; decodeString turns it into bytes later.
    for (size_t i = start; i < line.size(); ++i) {
        if (line[i] == '"') return i;
        if (line[i] != '\\') continue;
        if (i + 1 >= line.size()) {
            reason = "escape cut off at the end of the line";
            return std::string_view::npos;
        }
        char kind = line[i + 1];
        if (kind == '"' || kind == '\\') {
            i += 1;
        } else if (kind == 'x') {
            // Both digits must lie on this line: \x41 passes, while \x4 followed by the closing
            // quote fails because the quote is no digit.
            if (i + 3 >= line.size() || hexDigit(line[i + 2]) < 0 || hexDigit(line[i + 3]) < 0) {
                reason = "escape \\x cut off: it needs two hexadecimal digits";
                return std::string_view::npos;
            }
            i += 3;
        } else {
            reason = std::string("unknown escape \\") + kind;
            return std::string_view::npos;
        }
    }
    reason = "string without its closing quote";
    return std::string_view::npos;
}

} // namespace

// A body line such as "    { id 268435457 }" holds three tokens in some
// twenty bytes.
TextBlockParser::TextBlockParser(std::string_view source, size_t expectedBytes, TextTokens keep)
    : keep_(keep == TextTokens::Kept) {
    blocks_.source = source;
    // A guess that saves regrowth, not a limit: 600 expected bytes reserve room for 100 tokens.
    // Nothing is reserved when tokens are not kept.
    if (keep_) blocks_.tokens.reserve(expectedBytes / 6);
}

bool TextBlockParser::addLine(std::string_view line, int number, std::string &reason, size_t firstWord) {
    // Offsets come from pointer differences, so each line must be a view into `source` and not a
    // copy.
    auto offsetOf = [&](size_t i) { return static_cast<uint32_t>(line.data() + i - blocks_.source.data()); };
    std::vector<TextToken> &tokens = blocks_.tokens;
    auto add = [&](TextToken token) {
        if (keep_) tokens.push_back(token);
    };
    // Stretches the text from the first line added to the end of this one, line ends between them
    // included. Lines must therefore come in file order. The reader skips those line ends as
    // space.
    const char *first = blocks_.text.empty() ? line.data() : blocks_.text.data();
    blocks_.text = std::string_view(first, static_cast<size_t>(line.data() + line.size() - first));
    size_t i = firstWord;
    while (i < line.size()) {
        char c = line[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '{') {
            size_t start = i + 1;
            while (start < line.size() && isSpace(line[start])) ++start;
            size_t end = wordEnd(line, start);
            // The token must stand on the same line as its brace, so "{ }" and a "{" at the end of
            // a line are both refused.
            if (end == start) {
                reason = "a block needs a token after {";
                return false;
            }
            // Checked before the push, so exactly kMaxBlockDepth blocks may be open at once.
            if (open_.size() >= static_cast<size_t>(kMaxBlockDepth)) {
                reason = "blocks nested more than " + std::to_string(kMaxBlockDepth) + " deep";
                return false;
            }
            // Remembers the index the Open token is about to get, so that its Close can find it.
            // Open blocks carry over from one line to the next.
            open_.push_back({static_cast<uint32_t>(tokens.size()), number});
            add({TextToken::Open, 0, offsetOf(start), static_cast<uint32_t>(end - start)});
            i = end;
        } else if (c == '}') {
            if (open_.empty()) {
                reason = "} without a matching {";
                return false;
            }
            // The Open token's value becomes the index of its Close. For "{ id 5 }" as the first
            // tokens, Open is 0, the number 1 and Close 2, so the value is 2 and a walker can jump
            // over the block.
            if (keep_) tokens[open_.back().token].value = static_cast<uint32_t>(tokens.size());
            open_.pop_back();
            add({TextToken::Close, 0, offsetOf(i), 1});
            ++i;
        } else if (c == '"') {
            size_t close = scanString(line, i + 1, reason);
            if (close == std::string_view::npos) return false;
            // The token covers the text between the quotes, still escaped.
            add({TextToken::String, 0, offsetOf(i + 1), static_cast<uint32_t>(close - i - 1)});
            i = close + 1;
        } else {
            size_t end = wordEnd(line, i);
            uint32_t bits = 0;
            // A bare word outside a block's token must be an integer; other text has to be quoted.
            if (!parseInteger(line.substr(i, end - i), bits, reason)) return false;
            add({TextToken::Number, bits, offsetOf(i), static_cast<uint32_t>(end - i)});
            i = end;
        }
    }
    return true;
}

int decodeString(std::string_view escaped, char *buffer, int limit) {
    // `limit` counts the closing NUL, so without room for at least that nothing is stored.
    if (buffer == nullptr || limit <= 0) return 0;
    int stored = 0;
    // Longer text is cut short: "abcdef" with a limit of 4 stores "abc" and returns 4, the NUL
    // included.
    for (size_t i = 0; i < escaped.size() && stored < limit - 1; ++i) {
        char c = escaped[i];
        if (c == '\\' && i + 1 < escaped.size()) {
            if (escaped[i + 1] == 'x' && i + 3 < escaped.size()) {
                // \x41 gives 4 * 16 + 1 = 65, the letter A. The digits are not checked again, as
                // scanString has already refused bad ones.
                c = static_cast<char>(hexDigit(escaped[i + 2]) * 16 + hexDigit(escaped[i + 3]));
                i += 3;
            } else {
                c = escaped[i + 1];
                i += 1;
            }
        }
        buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    return stored + 1;
}

void appendQuoted(std::string &out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            // Quotes and backslashes get a backslash, and control bytes become \x with two digits,
            // so a line feed is written as \x0A and the string stays on one line. Bytes from 0x80
            // up pass unchanged.
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

TextBlockReader::TextBlockReader(const TextBlocks &blocks, WalkedText walked)
    : text_(blocks.text), handBack_(walked == WalkedText::HandedBack) {
    // The callbacks find the reader through `readData`, so the state holds only while this object
    // stays where it is.
    state_ = {
        .ioMode = LWIO_ASCII,
        .readData = this,
        .findBlk = findBlk,
        .endBlk = endBlk,
        .readStr = readStr,
        .readI4 = readI4,
        .readU4 = readU4,
        .depth = depth,
    };
}

bool TextBlockReader::peek(Token &token) const {
    // Looks at the next token without moving `position_`; a caller accepts the token by storing
    // its `next`. False means the text has ended.
    std::string_view text = text_;
    size_t i = position_;
    while (i < text.size() && (isSpace(text[i]) || lineEndsAt(text, i))) ++i;
    if (i == text.size()) return false;
    char c = text[i];
    if (c == '{') {
        size_t start = i + 1;
        while (start < text.size() && isSpace(text[start])) ++start; // checked: the token is on this line
        size_t end = wordEnd(text, start);
        token = {TextToken::Open, start, end, end};
    } else if (c == '}') {
        token = {TextToken::Close, i, i + 1, i + 1};
    } else if (c == '"') {
        std::string ignored;
        // The text has passed the parser, so the closing quote is found and the reason is of no
        // use.
        size_t close = scanString(text, i + 1, ignored);
        token = {TextToken::String, i + 1, close, close + 1};
    } else {
        size_t end = wordEnd(text, i);
        token = {TextToken::Number, i, end, end};
    }
    return true;
}

void TextBlockReader::leaveBlock() {
    // Reads through to the Close of the current block and past it. From inside "1 { a 2 } 3 }" the
    // inner pair takes the count to 1 and back to 0, and the last brace ends the walk.
    int inner = 0;
    Token token;
    while (peek(token)) {
        position_ = token.next;
        if (token.kind == TextToken::Open) {
            inner += 1;
        } else if (token.kind == TextToken::Close) {
            if (inner == 0) return;
            inner -= 1;
        }
    }
}

LWID TextBlockReader::findBlk(void *self, const LWBlockIdent *list) {
    auto &reader = *static_cast<TextBlockReader *>(self);
    constexpr size_t kHandBackStep = 1 << 20;
    // Walked text is handed back in steps of at least 1 MiB, which keeps the calls few. The reader
    // only moves forward, so it does not return to that part.
    if (reader.handBack_ && reader.position_ - reader.handedBack_ >= kHandBackStep) {
        handBackPages(const_cast<char *>(reader.text_.data()) + reader.handedBack_,
                      reader.position_ - reader.handedBack_);
        reader.handedBack_ = reader.position_;
    }
    Token token;
    // Stops in front of the enclosing block's Close without taking it: further calls keep
    // returning 0 until endBlk steps past it.
    while (reader.peek(token) && token.kind != TextToken::Close) {
        reader.position_ = token.next;
        if (token.kind != TextToken::Open) continue;
        std::string_view name = reader.text_.substr(token.begin, token.end - token.begin);
        // The list ends at an entry with ID 0. Entries without a token are passed over, and the
        // first match wins.
        for (const LWBlockIdent *ident = list; ident != nullptr && ident->id != 0; ++ident) {
            if (ident->token == nullptr || !isToken(name, ident->token)) continue;
            reader.depth_ += 1;
            return ident->id;
        }
        reader.leaveBlock(); // skipped unread, sub-blocks and all
    }
    return 0;
}

void TextBlockReader::endBlk(void *self) {
    auto &reader = *static_cast<TextBlockReader *>(self);
    // Outside any block there is no Close to look for, and leaveBlock would run through the rest
    // of the text.
    if (reader.depth_ == 0) return;
    reader.leaveBlock();
    reader.depth_ -= 1;
}

int TextBlockReader::readStr(void *self, char *buffer, int limit) {
    auto &reader = *static_cast<TextBlockReader *>(self);
    Token token;
    // A token of another kind is left in place, so the caller can still try to read it as
    // something else.
    if (!reader.peek(token) || token.kind != TextToken::String) return -1;
    reader.position_ = token.next;
    return decodeString(reader.text_.substr(token.begin, token.end - token.begin), buffer, limit);
}

template <typename T> int TextBlockReader::readNumbers(T *values, int count) {
    int read = 0;
    Token token;
    // Stops at the first token that is not a number and leaves it unread, so asking for 3 values
    // where 2 stand returns 2.
    while (read < count && values != nullptr && peek(token) && token.kind == TextToken::Number) {
        uint32_t bits = 0;
        integerBits(text_.substr(token.begin, token.end - token.begin), bits);
        // The same 32 bits serve both callers: 4294967295 arrives as -1 through readI4 and
        // unchanged through readU4.
        values[read++] = static_cast<T>(bits);
        position_ = token.next;
    }
    return read;
}

int TextBlockReader::readI4(void *self, int32_t *values, int count) {
    return static_cast<TextBlockReader *>(self)->readNumbers(values, count);
}

int TextBlockReader::readU4(void *self, uint32_t *values, int count) {
    return static_cast<TextBlockReader *>(self)->readNumbers(values, count);
}

int TextBlockReader::depth(void *self) { return static_cast<TextBlockReader *>(self)->depth_; }

TextBlockWriter::TextBlockWriter(std::string &out, std::string eol, Drain drain)
    : out_(out), eol_(std::move(eol)), drain_(std::move(drain)) {
    state_ = {
        .ioMode = LWIO_ASCII,
        .writeData = this,
        .beginBlk = beginBlk,
        .endBlk = endBlk,
        .writeStr = writeStr,
        .writeI4 = writeI4,
        .writeU4 = writeU4,
        .depth = depth,
    };
}

void TextBlockWriter::indent(size_t level) { out_.append(2 * level, ' '); }

void TextBlockWriter::endLine() {
    out_ += eol_;
    // Draining happens at line ends only, once enough has gathered. Text below that size stays in
    // `out_` for the owner of the string to pass on.
    if (drain_ && out_.size() >= kDrainBytes) {
        drain_(out_);
        out_.clear();
    }
}

// A token must read back as one word; anything else is written as the ID's
// hexadecimal digits.
static void appendToken(std::string &out, const LWBlockIdent *ident) {
    std::string_view token = ident->token != nullptr ? ident->token : "";
    bool sound = !token.empty();
    // Refuses spaces, control characters, braces and quotes, since each of them would end the word
    // early or break up the line on reading.
    for (char c : token) sound = sound && !endsWord(c) && static_cast<unsigned char>(c) > 0x20;
    if (sound) {
        out += token;
        return;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", ident->id);
    out += digits;
}

void TextBlockWriter::beginBlk(void *self, const LWBlockIdent *ident, int leaf) {
    auto &writer = *static_cast<TextBlockWriter *>(self);
    // A leaf holds values only: a block opened inside one is dropped with
    // everything written into it, so the text always reads back.
    if (ident == nullptr || (!writer.open_.empty() && writer.open_.back() != Node)) {
        // The dropped block still goes on the stack, so that its endBlk takes off this entry and
        // does not close the leaf around it.
        writer.open_.push_back(Dropped);
        return;
    }
    writer.indent(writer.open_.size());
    writer.out_ += "{ ";
    appendToken(writer.out_, ident);
    // A node ends its line here and its sub-blocks follow on lines of their own. A leaf stays on
    // one line with its values, as in "{ id 5 }".
    if (!leaf) writer.endLine();
    writer.open_.push_back(leaf ? Leaf : Node);
}

void TextBlockWriter::endBlk(void *self) {
    auto &writer = *static_cast<TextBlockWriter *>(self);
    if (writer.open_.empty()) return;
    Kind kind = writer.open_.back();
    // Popped before indenting, so a node's closing brace lines up with its opening one.
    writer.open_.pop_back();
    if (kind == Dropped) return;
    if (kind == Leaf) {
        writer.out_ += " }";
    } else {
        writer.indent(writer.open_.size());
        writer.out_ += '}';
    }
    writer.endLine();
}

// Closes blocks the save function left open, innermost first, so the braces balance.
void TextBlockWriter::finish() {
    while (!open_.empty()) endBlk(this);
}

// Values belong to a leaf; written anywhere else they are dropped.
bool TextBlockWriter::inLeaf() const { return !open_.empty() && open_.back() == Leaf; }

void TextBlockWriter::writeStr(void *self, const char *text) {
    auto &writer = *static_cast<TextBlockWriter *>(self);
    if (!writer.inLeaf()) return;
    writer.out_ += ' ';
    // A null string is written as "", which keeps its place among the leaf's values.
    appendQuoted(writer.out_, text != nullptr ? text : "");
}

template <typename T> static void appendNumbers(std::string &out, const T *values, int count) {
    // The longest value, -2147483648, takes 11 characters. A count of zero or less writes nothing.
    char digits[16];
    for (int i = 0; i < count; ++i) {
        out += ' ';
        auto result = std::to_chars(digits, digits + sizeof digits, values[i]);
        out.append(digits, result.ptr);
    }
}

void TextBlockWriter::writeI4(void *self, const int32_t *values, int count) {
    auto &writer = *static_cast<TextBlockWriter *>(self);
    if (values != nullptr && writer.inLeaf()) appendNumbers(writer.out_, values, count);
}

void TextBlockWriter::writeU4(void *self, const uint32_t *values, int count) {
    auto &writer = *static_cast<TextBlockWriter *>(self);
    if (values != nullptr && writer.inLeaf()) appendNumbers(writer.out_, values, count);
}

// Dropped blocks count too, so the depth matches the caller's own beginBlk and endBlk calls.
int TextBlockWriter::depth(void *self) { return static_cast<int>(static_cast<TextBlockWriter *>(self)->open_.size()); }

} // namespace emu
