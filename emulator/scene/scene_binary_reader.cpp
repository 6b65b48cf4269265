// Binary scenes: chunk by chunk, every length checked against what is left
// before it is followed. Plain lines go through the same line scanner as in a
// text scene.
#include "scene/scene_binary_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/page_advice.h"

#include "scene/binary_blocks.h"
#include "scene/scene_line_scanner.h"

namespace emu {

namespace {
constexpr LWID kTextChunk = LWID_('T', 'E', 'X', 'T');
constexpr LWID kPluginChunk = LWID_('P', 'L', 'U', 'G');
constexpr size_t kChunkHeaderSize = 8;

// A PLUG frame is exactly one line with its line end, as the text form has
// it: the line's text is what a text scene would read from it.
std::string_view frameText(std::string_view frame) {
    std::string_view text = frame.substr(0, frame.find('\n'));
    return !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
}

bool isOneLine(std::string_view frame) { return !frame.empty() && frame.find('\n') == frame.size() - 1; }

} // namespace

bool isBinaryScene(std::string_view bytes) { return bytes.substr(0, 4) == kBinaryMagic; }

namespace {

// The bytes of the source in order, read to the exact count asked for.
class ChunkSource {
  public:
    explicit ChunkSource(const SceneSource &source) : source_(source) {}

    // `count` bytes at `into`; false with `error` when the source fails or
    // ends before them (the file shrank while it was read).
    bool take(char *into, size_t count, const std::string &fileName, std::string &error) {
        while (count > 0) {
            size_t got = 0;
            if (!source_(into, count, got, error)) return false;
            if (got == 0 || got > count) {
                error = fileName + ": byte " + std::to_string(taken_) + ": the file ended while it was read";
                return false;
            }
            into += got;
            count -= got;
            taken_ += got;
        }
        return true;
    }

    // `count` more bytes at the end of `text`, read in pieces: each zero
    // fill meets the cache lines its read then overwrites.
    bool append(std::string &text, size_t count, const std::string &fileName, std::string &error) {
        constexpr size_t kPiece = 256 << 10;
        if (text.capacity() < text.size() + count) {
            text.reserve(text.size() + count);
            preferHugePages(text.data(), text.capacity());
        }
        while (count > 0) {
            size_t piece = std::min(count, kPiece), at = text.size();
            text.resize(at + piece);
            if (!take(text.data() + at, piece, fileName, error)) return false;
            count -= piece;
        }
        return true;
    }

  private:
    const SceneSource &source_;
    uint64_t taken_ = 0;
};

} // namespace

bool readBinaryScene(const SceneSource &sceneSource, uint64_t fileSize, const std::string &fileName,
                     std::string_view server, SceneFileContents &contents, std::string &error) {
    auto fail = [&](size_t offset, const std::string &reason) {
        error = fileName + ": byte " + std::to_string(offset) + ": " + reason;
        return false;
    };
    ChunkSource source(sceneSource);
    const size_t size = static_cast<size_t>(fileSize);
    char head[kChunkHeaderSize];
    size_t headSize = std::min(size, kChunkHeaderSize);
    if (!source.take(head, headSize, fileName, error)) return false;
    if (!isBinaryScene(std::string_view(head, headSize))) return fail(0, "not a binary scene (no LWSB magic)");
    if (size < 8) return fail(size, "file cut off in its header");
    if (uint32_t version = readBigEndian(head + 4); version != kBinaryVersion)
        return fail(4, "unknown binary scene version " + std::to_string(version));

    SceneFileContents result;
    SceneFileLayout &layout = result.scene.file;
    layout.form = SceneForm::Binary;
    SceneLineScanner scanner;
    InsertionTracker insertion;
    std::string reason;
    int lineNumber = 1;
    size_t firstLineEnd = std::string_view::npos;
    // The TEXT chunk read last ended inside a line: no scene lines may follow,
    // or the two forms would join them differently.
    bool openLine = false;
    auto ensurePlain = [&] {
        if (layout.segments.empty() || layout.segments.back().isBlock()) layout.segments.push_back({});
    };

    size_t at = 8;
    while (at < size) {
        if (size - at < kChunkHeaderSize) return fail(at, "chunk header cut off");
        if (!source.take(head, kChunkHeaderSize, fileName, error)) return false;
        LWID id = readBigEndian(head);
        size_t length = readBigEndian(head + 4);
        size_t content = at + kChunkHeaderSize;
        if (length > size - content)
            return fail(at + 4, "chunk length " + std::to_string(length) + " runs past the end of the file");
        at = content + length;
        if (openLine && (id == kTextChunk || id == kPluginChunk))
            return fail(content - kChunkHeaderSize,
                        "the TEXT chunk before this chunk ends inside a line (its last line has no line end)");
        if (id == kTextChunk) {
            ensurePlain();
            SceneSegment &plain = layout.segments.back();
            size_t before = plain.text.size();
            if (!source.append(plain.text.edit(), length, fileName, error)) return false;
            std::string_view data = std::string_view(plain.text).substr(before);
            size_t failedOffset = 0;
            bool read = forEachLine(data, lineNumber, [&](const SceneLine &line) {
                failedOffset = content + line.offset;
                lineNumber = line.number + 1;
                if (line.number == 1) {
                    std::string_view rest;
                    if (firstWord(line.text, &rest) != "LWSC" || !firstWord(rest).empty()) {
                        reason = "the scene lines do not start with LWSC";
                        return false;
                    }
                    firstLineEnd = line.full.size();
                    layout.eol = line.full.ends_with('\n') ? std::string(line.full.substr(line.text.size())) : "\n";
                    return true;
                }
                if (scanner.atTopLevel() && isModuleHeader(line.text, server)) {
                    reason = "a " + std::string(server) + " block in a TEXT chunk";
                    return false;
                }
                if (!scanner.line(line.text, line.number, reason)) return false;
                size_t inPlain = before + line.offset;
                if (scanner.event() == SceneLineScanner::MasterBlockEnded)
                    insertion.masterEnded(layout, layout.segments.size() - 1, inPlain + line.full.size());
                else if (scanner.event() == SceneLineScanner::FirstDeclaration)
                    insertion.firstItem(layout, layout.segments.size() - 1, inPlain);
                return true;
            });
            if (!read) return fail(failedOffset, reason);
            openLine = !data.empty() && data.back() != '\n';
        } else if (id == kPluginChunk) {
            if (firstLineEnd == std::string_view::npos) return fail(content - 8, "PLUG chunk before the LWSC line");
            if (!scanner.atTopLevel()) return fail(content - 8, "PLUG chunk inside a plug-in or { } block");
            auto storage = std::make_unique<std::string>();
            if (!source.append(*storage, length, fileName, error)) return false;
            std::string_view data = *storage;
            std::string_view frame[2];
            size_t inside = 0;
            for (std::string_view &line : frame) {
                if (data.size() - inside < 4) return fail(content + inside, "PLUG chunk cut off");
                size_t lineSize = readBigEndian(data.data() + inside);
                if (lineSize > data.size() - inside - 4)
                    return fail(content + inside, "line length " + std::to_string(lineSize) + " runs past its chunk");
                line = data.substr(inside + 4, lineSize);
                inside += 4 + lineSize;
            }
            std::string_view header = frameText(frame[0]);
            if (!isModuleHeader(header, server))
                return fail(content + 4, "PLUG chunk without a " + std::string(server) + " Plugin line");
            if (!isOneLine(frame[0]))
                return fail(content + 4, "the PLUG chunk's Plugin line is not one line ending in a line end");
            size_t closingAt = content + 4 + frame[0].size() + 4;
            if (firstWord(frameText(frame[1])) != "EndPlugin")
                return fail(closingAt, "PLUG chunk without its EndPlugin line");
            if (!isOneLine(frame[1]))
                return fail(closingAt, "the PLUG chunk's EndPlugin line is not one line ending in a line end");
            std::string_view tree = data.substr(inside);
            size_t offset = 0;
            if (!checkBinaryBlocks(tree, offset, reason)) return fail(content + inside + offset, reason);
            ensurePlain();
            SceneSegment block{std::string(frame[0]), nullptr, std::string(frame[1]), {}, {}};
            block.eol = std::string(frame[0].substr(header.size()));
            layout.segments.push_back(std::move(block));
            result.bodies.push_back({layout.segments.size() - 1,
                                     fileName + ": byte " + std::to_string(content - 8),
                                     {},
                                     tree,
                                     std::move(storage),
                                     {}});
            scanner.countMasterHandler();
            insertion.masterEnded(layout, layout.segments.size(), 0);
        } else {
            // Kept in place: before the scene lines that follow it.
            if (layout.segments.empty() || layout.segments.back().isBlock() || !layout.segments.back().text.empty())
                layout.segments.push_back({});
            std::string &kept = layout.segments.back().kept;
            kept.append(head, kChunkHeaderSize);
            if (!source.append(kept, length, fileName, error)) return false;
        }
    }
    if (firstLineEnd == std::string_view::npos) return fail(size, "no scene lines (no LWSC line)");
    int failedLine = 0;
    if (!scanner.finish(reason, failedLine))
        return fail(size, reason + " (scene line " + std::to_string(failedLine) + ")");
    ensurePlain();
    insertion.end(layout, layout.segments.back().text.size());
    layout.masterHandlers = scanner.masterHandlers();
    result.scene.items = scanner.items.finish();
    result.scene.objectFiles = scanner.items.takeObjectFiles();
    contents = std::move(result);
    return true;
}

bool readBinaryScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                     SceneFileContents &contents, std::string &error) {
    return readBinaryScene(memorySource(bytes), bytes.size(), fileName, server, contents, error);
}

} // namespace emu
