// Text scenes, line by line: plain lines go to the line scanner and are kept
// byte for byte in plain segments; a Tessarune block's header and EndPlugin
// lines frame a segment of its own, and its body is checked.
//
// The bytes are read a piece at a time into the buffer of the part of the
// file they belong to: a plain segment's own text, or a body's. Each buffer
// is made as large as the rest of the file could need, so that it never
// moves while lines and bodies point into it; at a block's first or last
// line, what was read past it goes on into the next buffer.
#include "scene/scene_text_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "files/page_advice.h"
#include "scene/scene_line_scanner.h"

namespace emu {

namespace {

// Small enough that the zero fill of a piece and the read into it meet the
// same cache lines.
constexpr size_t kPiece = 256 << 10;

class TextSceneReader {
  public:
    TextSceneReader(const SceneSource &source, uint64_t size, const std::string &fileName, std::string_view server)
        : source_(source), size_(size), unread_(size), fileName_(fileName), server_(server) {
        result_.scene.file.form = SceneForm::Text;
    }

    bool read(SceneFileContents &contents, std::string &error) {
        auto fail = [&](int line, const std::string &reason) {
            error = fileName_ + ":" + std::to_string(line) + ": " + reason;
            return false;
        };
        if (size_ >= 0xffffffffu) return fail(1, "file too large");
        buffer_ = newBuffer({});
        while (!ended_) {
            if (!fill(error)) return false;
            for (size_t limit = linesEnd(); scanned_ < limit; limit = linesEnd()) {
                switched_ = false;
                bool read = forEachLineFrom(std::string_view(*buffer_).substr(0, limit), scanned_, nextLine_,
                                            [this](const SceneLine &line) {
                                                failedLine_ = line.number;
                                                scanned_ = line.offset + line.full.size();
                                                nextLine_ = line.number + 1;
                                                if (body_) return bodyLine(line);
                                                return line.number == 1 ? firstLine(line) : plainLine(line);
                                            });
                if (!read && !switched_) return fail(failedLine_, reason_);
            }
        }
        if (size_ - unread_ == 0) return fail(1, "not a Layout scene (the file is empty)");
        if (body_) return fail(blockLine_, "Plugin block without EndPlugin");
        if (!scanner_.finish(reason_, failedLine_)) return fail(failedLine_, reason_);
        SceneFileLayout &layout = result_.scene.file;
        size_t lastSize = buffer_->size();
        addPlain(std::move(*buffer_));
        insertion_.end(layout, lastSize);
        layout.masterHandlers = scanner_.masterHandlers();
        result_.scene.items = scanner_.items.finish();
        result_.scene.objectFiles = scanner_.items.takeObjectFiles();
        contents = std::move(result_);
        return true;
    }

  private:
    // A buffer for the rest of the file, starting with `carried`.
    std::unique_ptr<std::string> newBuffer(std::string_view carried) {
        auto buffer = std::make_unique<std::string>();
        buffer->reserve(carried.size() + unread_);
        preferHugePages(buffer->data(), buffer->capacity());
        buffer->append(carried);
        return buffer;
    }

    // The next piece of the file, at the end of the buffer being read.
    bool fill(std::string &error) {
        size_t room = static_cast<size_t>(std::min<uint64_t>(kPiece, unread_));
        size_t got = 0;
        if (room > 0) {
            size_t filled = buffer_->size();
            buffer_->resize(filled + room);
            bool read = source_(buffer_->data() + filled, room, got, error);
            buffer_->resize(filled + (read ? std::min(got, room) : 0));
            if (!read) return false;
            unread_ -= buffer_->size() - filled;
        }
        ended_ = got == 0;
        return true;
    }

    // Just past the last whole line read into the buffer; at the end of the
    // file, its end.
    size_t linesEnd() const {
        if (ended_) return buffer_->size();
        const void *newline = scanned_ < buffer_->size()
                                  ? ::memrchr(buffer_->data() + scanned_, '\n', buffer_->size() - scanned_)
                                  : nullptr;
        return newline == nullptr ? scanned_ : static_cast<const char *>(newline) - buffer_->data() + 1;
    }

    // Starts the next buffer with what was read past `line`, the last line
    // of the current one.
    std::unique_ptr<std::string> switchAfter(const SceneLine &line) {
        size_t end = line.offset + line.full.size();
        std::unique_ptr<std::string> next = newBuffer(std::string_view(*buffer_).substr(end));
        buffer_->resize(line.offset);
        bufferStart_ += end;
        scanned_ = 0;
        switched_ = true;
        std::swap(next, buffer_);
        return next;
    }

    // A small part of a large file is copied to a buffer of its size, so
    // that parts that end early (the lines before a block, the bodies of
    // many blocks) do not each keep the rest of the file reserved. A large
    // one is left as it is: what it has not touched costs no memory.
    static void fit(std::string &text) {
        constexpr size_t kSmall = 16 << 20;
        if (text.size() <= kSmall && text.capacity() > 2 * text.size() + kPiece) text.shrink_to_fit();
    }

    void addPlain(std::string &&text) {
        fit(text);
        result_.scene.file.segments.push_back({std::move(text), nullptr, {}, {}, {}});
    }

    [[gnu::noinline]] bool firstLine(const SceneLine &line) {
        std::string_view rest;
        if (firstWord(line.text, &rest) != "LWSC" || !firstWord(rest).empty()) {
            reason_ = "not a Layout scene (the first line is not LWSC)";
            return false;
        }
        result_.scene.file.eol = line.full.ends_with('\n') ? std::string(line.full.substr(line.text.size())) : "\n";
        return true;
    }

    [[gnu::always_inline]] bool bodyLine(const SceneLine &line) {
        size_t at = words::skipBlanks(line.text);
        if (at == line.text.size() || line.text[at] != 'E' || !startsWithWord(line.text.substr(at), "EndPlugin"))
            return body_->addLine(line.text, line.number, reason_, at);
        return endBlock(line);
    }

    [[gnu::noinline]] bool endBlock(const SceneLine &line) {
        if (body_->depth() > 0) {
            failedLine_ = body_->innermostOpenLine();
            reason_ = "block not closed before EndPlugin (line " + std::to_string(line.number) + ")";
            return false;
        }
        SceneFileLayout &layout = result_.scene.file;
        block_.closing = std::string(line.full);
        layout.segments.push_back(std::move(block_));
        TextBlocks text = body_->take();
        body_.reset();
        std::unique_ptr<std::string> storage = switchAfter(line);
        size_t textAt = text.text.empty() ? 0 : static_cast<size_t>(text.text.data() - storage->data());
        fit(*storage);
        text.source = *storage;
        text.text = std::string_view(*storage).substr(textAt, text.text.size());
        result_.bodies.push_back({layout.segments.size() - 1,
                                  fileName_ + ":" + std::to_string(blockLine_),
                                  std::move(text),
                                  {},
                                  std::move(storage)});
        insertion_.masterEnded(layout, layout.segments.size(), 0);
        return false;
    }

    // Most lines of a scene: inline, with what happens a few times per file
    // out of the way.
    [[gnu::always_inline]] bool plainLine(const SceneLine &line) {
        size_t at = words::skipBlanks(line.text);
        if (at < line.text.size() && line.text[at] == 'P' && scanner_.atTopLevel() &&
            isModuleHeader(line.text, server_))
            return startBlock(line);
        if (!scanner_.line(line.text, at, line.number, reason_)) return false;
        if (scanner_.event() != SceneLineScanner::None) noteEvent(line);
        uint64_t next = bufferStart_ + line.offset + line.full.size();
        scanner_.items.expectMore(next - itemsStart_, size_ - next);
        return true;
    }

    [[gnu::noinline]] bool startBlock(const SceneLine &line) {
        block_ = SceneSegment{std::string(line.full), nullptr, {}, {}, {}};
        block_.eol = line.full.size() > line.text.size() ? std::string(line.full.substr(line.text.size()))
                                                         : result_.scene.file.eol;
        blockLine_ = line.number;
        scanner_.countMasterHandler();
        addPlain(std::move(*switchAfter(line)));
        body_.emplace(std::string_view(buffer_->data(), buffer_->capacity()), 0, TextTokens::Dropped);
        return false;
    }

    [[gnu::noinline]] void noteEvent(const SceneLine &line) {
        SceneFileLayout &layout = result_.scene.file;
        if (scanner_.event() == SceneLineScanner::MasterBlockEnded) {
            insertion_.masterEnded(layout, layout.segments.size(), line.offset + line.full.size());
        } else if (scanner_.event() == SceneLineScanner::FirstDeclaration) {
            insertion_.firstItem(layout, layout.segments.size(), line.offset);
            itemsStart_ = bufferStart_ + line.offset;
        }
    }

    const SceneSource &source_;
    uint64_t size_;
    uint64_t unread_; // what the source may still give
    bool ended_ = false;
    const std::string &fileName_;
    std::string_view server_;
    SceneFileContents result_;
    SceneLineScanner scanner_;
    InsertionTracker insertion_;
    std::unique_ptr<std::string> buffer_; // the part of the file being read, from its start
    uint64_t bufferStart_ = 0;            // where it starts in the file
    size_t scanned_ = 0;                  // its lines before this are read
    int nextLine_ = 1;
    bool switched_ = false;               // the line just read ended the buffer
    uint64_t itemsStart_ = 0;             // where the first item is declared
    std::optional<TextBlockParser> body_; // while inside a Tessarune block
    SceneSegment block_;
    int blockLine_ = 0;
    std::string reason_;
    int failedLine_ = 0;
};

} // namespace

bool readTextScene(const SceneSource &source, uint64_t size, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    return TextSceneReader(source, size, fileName, server).read(contents, error);
}

bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    return readTextScene(memorySource(bytes), bytes.size(), fileName, server, contents, error);
}

} // namespace emu
