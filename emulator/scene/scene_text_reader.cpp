// Text scenes, line by line: plain lines go to the line scanner and are kept
// byte for byte in plain segments; a Tessarune block's header and EndPlugin
// lines frame a segment of its own, and its body is checked.
//
// The bytes are held where they already are (a mapped file, or a buffer
// that holds a whole file), and every segment and body is a view into
// them: a scene is held once and its bytes are never moved.
#include "scene/scene_text_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "scene/scene_line_scanner.h"

namespace emu {

namespace {

class TextSceneReader {
  public:
    TextSceneReader(const HeldBytes &bytes, const std::string &fileName, std::string_view server)
        : held_(bytes), text_(bytes.bytes), fileName_(fileName), server_(server) {
        result_.scene.file.form = SceneForm::Text;
    }

    bool read(SceneFileContents &contents, std::string &error) {
        auto fail = [&](int line, const std::string &reason) {
            error = fileName_ + ":" + std::to_string(line) + ": " + reason;
            return false;
        };
        if (text_.size() >= 0xffffffffu) return fail(1, "file too large");
        if (text_.empty()) return fail(1, "not a Layout scene (the file is empty)");
        bool read = forEachLine(text_, 1, [this](const SceneLine &line) {
            failedLine_ = line.number;
            if (body_) return bodyLine(line);
            return line.number == 1 ? firstLine(line) : plainLine(line);
        });
        if (!read) return fail(failedLine_, reason_);
        if (body_) return fail(blockLine_, "Plugin block without EndPlugin");
        if (!scanner_.finish(reason_, failedLine_)) return fail(failedLine_, reason_);
        SceneFileLayout &layout = result_.scene.file;
        addPlain(text_.size());
        insertion_.end(layout, text_.size() - segmentStart_);
        layout.masterHandlers = scanner_.masterHandlers();
        result_.scene.items = scanner_.items.finish();
        result_.scene.objectFiles = scanner_.items.takeObjectFiles();
        contents = std::move(result_);
        return true;
    }

  private:
    // The plain segment from the end of the last block (or the start) to `end`.
    void addPlain(size_t end) {
        result_.scene.file.segments.push_back(
            {SceneText(held_.keeper, text_.substr(segmentStart_, end - segmentStart_)), nullptr, {}, {}, {}});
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
        result_.bodies.push_back({layout.segments.size() - 1,
                                  fileName_ + ":" + std::to_string(blockLine_),
                                  body_->take(),
                                  {},
                                  {},
                                  held_.keeper});
        body_.reset();
        segmentStart_ = line.offset + line.full.size();
        insertion_.masterEnded(layout, layout.segments.size(), 0);
        return true;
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
        size_t next = line.offset + line.full.size();
        scanner_.items.expectMore(next - itemsStart_, text_.size() - next);
        return true;
    }

    [[gnu::noinline]] bool startBlock(const SceneLine &line) {
        block_ = SceneSegment{std::string(line.full), nullptr, {}, {}, {}};
        block_.eol = line.full.size() > line.text.size() ? std::string(line.full.substr(line.text.size()))
                                                         : result_.scene.file.eol;
        blockLine_ = line.number;
        scanner_.countMasterHandler();
        addPlain(line.offset);
        body_.emplace(text_, 0, TextTokens::Dropped);
        return true;
    }

    [[gnu::noinline]] void noteEvent(const SceneLine &line) {
        SceneFileLayout &layout = result_.scene.file;
        if (scanner_.event() == SceneLineScanner::MasterBlockEnded) {
            insertion_.masterEnded(layout, layout.segments.size(), line.offset + line.full.size() - segmentStart_);
        } else if (scanner_.event() == SceneLineScanner::FirstDeclaration) {
            insertion_.firstItem(layout, layout.segments.size(), line.offset - segmentStart_);
            itemsStart_ = line.offset;
        }
    }

    const HeldBytes &held_;
    std::string_view text_;
    const std::string &fileName_;
    std::string_view server_;
    SceneFileContents result_;
    SceneLineScanner scanner_;
    InsertionTracker insertion_;
    size_t segmentStart_ = 0;             // where the plain segment being read starts
    size_t itemsStart_ = 0;               // where the first item is declared
    std::optional<TextBlockParser> body_; // while inside a Tessarune block
    SceneSegment block_;
    int blockLine_ = 0;
    std::string reason_;
    int failedLine_ = 0;
};

} // namespace

bool readTextScene(const HeldBytes &bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    return TextSceneReader(bytes, fileName, server).read(contents, error);
}

bool readTextScene(const SceneSource &source, uint64_t size, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    if (size >= 0xffffffffu) {
        error = fileName + ":1: file too large";
        return false;
    }
    // Left unfilled: every byte of it that is read is written first.
    struct Buffer {
        std::unique_ptr<char[]> bytes;
    };
    auto buffer = std::make_shared<Buffer>(Buffer{std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size))});
    size_t filled = 0;
    while (filled < size) {
        size_t got = 0;
        if (!source(buffer->bytes.get() + filled, static_cast<size_t>(size) - filled, got, error)) return false;
        if (got == 0) break; // the file shrank since its size was taken
        filled += std::min(got, static_cast<size_t>(size) - filled);
    }
    return readTextScene(HeldBytes{buffer, std::string_view(buffer->bytes.get(), filled)}, fileName, server,
                         contents, error);
}

bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    return readTextScene(heldCopy(bytes), fileName, server, contents, error);
}

} // namespace emu
