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
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "files/page_advice.h"
#include "scene/scene_line_scanner.h"

namespace emu {

namespace {

// A mapped file's pages are handed back behind a reader, a few megabytes at
// a time: the scene's views read them from the file again when they are
// next touched, and a large scene is not held in memory whole meanwhile.
class PagesBehind {
  public:
    PagesBehind(std::string_view text, bool mapped, size_t from) : text_(text), mapped_(mapped), handedBack_(from) {}
    // The reader is at byte `at`.
    void passed(size_t at) {
        if (at - handedBack_ >= kStep) handBack(at);
    }
    // Every page before byte `at`.
    void handBack(size_t at) {
        if (mapped_ && at > handedBack_)
            handBackPages(const_cast<char *>(text_.data()) + handedBack_, at - handedBack_);
        handedBack_ = at;
    }

  private:
    static constexpr size_t kStep = 4 << 20;
    std::string_view text_;
    bool mapped_;
    size_t handedBack_;
};

// One stretch of the scene, [from, to), read line by line. The first
// stretch starts the file; a later one starts at an item declaration and
// is read as if every line before it had left the scanner outside any
// block, with an item declared: the caller checks that they did.
class TextSceneReader {
  public:
    TextSceneReader(const HeldBytes &bytes, std::string_view server)
        : held_(bytes), text_(bytes.bytes), server_(server) {
        result_.scene.file.form = SceneForm::Text;
    }

    // False with `failedLine_` and `reason_` for a damaged line.
    bool readStretch(size_t from, size_t to, int firstNumber) {
        segmentStart_ = from;
        end_ = to;
        first_ = from == 0;
        if (!first_) {
            scanner_.resumeAfterDeclaration();
            itemsStart_ = from;
        }
        PagesBehind behind(text_, held_.mapped, from);
        bool read = forEachLineFrom(text_.substr(0, to), from, firstNumber, [this, &behind](const SceneLine &line) {
            failedLine_ = line.number;
            behind.passed(line.offset);
            if (body_) return bodyLine(line);
            if (first_) {
                first_ = false;
                return firstLine(line);
            }
            return plainLine(line);
        });
        behind.handBack(to);
        return read;
    }

    // After the last stretch: the checks at the end of the file.
    bool finishFile() {
        if (body_) {
            failedLine_ = blockLine_;
            reason_ = "Plugin block without EndPlugin";
            return false;
        }
        return scanner_.finish(reason_, failedLine_);
    }

    // The stretch's last plain segment, to byte `to`, and what was read.
    SceneFileContents take(size_t to) {
        addPlain(to);
        result_.scene.file.masterHandlers = scanner_.masterHandlers();
        result_.scene.items = scanner_.items.finish();
        result_.scene.objectFiles = scanner_.items.takeObjectFiles();
        return std::move(result_);
    }

    // Where new blocks would go, as the events of this stretch place them:
    // segment indices count from the stretch's first segment.
    struct Insertion {
        bool masterEnded; // else the first item
        size_t segment;
        size_t offset;
    };
    const std::vector<Insertion> &insertions() const { return insertions_; }

    // What a later stretch assumes of the lines before it.
    bool endsOutsideBlocks() const { return !body_ && scanner_.atTopLevel(); }
    bool declared() const { return scanner_.declared(); }
    bool derivedIds() const { return scanner_.items.derivedIds(); }
    SceneItemsReader &items() { return scanner_.items; }
    int failedLine() const { return failedLine_; }
    const std::string &reason() const { return reason_; }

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
        result_.bodies.push_back(
            {layout.segments.size() - 1, std::to_string(blockLine_), body_->take(), {}, {}, held_.keeper});
        body_.reset();
        segmentStart_ = line.offset + line.full.size();
        insertions_.push_back({true, layout.segments.size(), 0});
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
        scanner_.items.expectMore(next - itemsStart_, end_ - next);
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
        size_t segment = result_.scene.file.segments.size();
        if (scanner_.event() == SceneLineScanner::MasterBlockEnded) {
            insertions_.push_back({true, segment, line.offset + line.full.size() - segmentStart_});
        } else if (scanner_.event() == SceneLineScanner::FirstDeclaration) {
            insertions_.push_back({false, segment, line.offset - segmentStart_});
            itemsStart_ = line.offset;
        }
    }

    const HeldBytes &held_;
    std::string_view text_;
    std::string_view server_;
    SceneFileContents result_;
    SceneLineScanner scanner_;
    std::vector<Insertion> insertions_;
    bool first_ = true;                   // the next line is the file's first
    size_t segmentStart_ = 0;             // where the plain segment being read starts
    size_t end_ = 0;                      // where the stretch ends
    size_t itemsStart_ = 0;               // where the first item is declared
    std::optional<TextBlockParser> body_; // while inside a Tessarune block
    SceneSegment block_;
    int blockLine_ = 0;
    std::string reason_;
    int failedLine_ = 0;
};

// Large scenes are read in stretches on several threads at once. A stretch
// after the first starts at a line that declares an item, about where an
// even share of the file ends.
constexpr size_t kMaxStretches = 8;
constexpr size_t kLookFor = 1 << 20; // how far past the share's end a declaration is looked for

size_t declarationAfter(std::string_view text, size_t at) {
    size_t end = std::min(text.size(), at + kLookFor);
    const void *newline = at < end ? std::memchr(text.data() + at, '\n', end - at) : nullptr;
    if (newline == nullptr) return std::string_view::npos;
    size_t found = std::string_view::npos;
    forEachLineFrom(text.substr(0, end), static_cast<const char *>(newline) - text.data() + 1, 0,
                    [&](const SceneLine &line) {
                        if (line.full.size() == line.text.size()) return false; // cut off at `end`
                        if (!isDeclarationKeyword(leadingKeyword(line.text))) return true;
                        found = line.offset;
                        return false;
                    });
    return found;
}

// Where the stretches start, the first at 0; one stretch for a small file.
std::vector<size_t> stretchStarts(std::string_view text, size_t stretchBytes) {
    size_t threads = std::max(1u, std::thread::hardware_concurrency());
    size_t count = std::min({kMaxStretches, threads, text.size() / std::max<size_t>(1, stretchBytes)});
    std::vector<size_t> starts = {0};
    for (size_t i = 1; i < count; ++i) {
        size_t at = declarationAfter(text, text.size() / count * i);
        if (at != std::string_view::npos && at > starts.back()) starts.push_back(at);
    }
    return starts;
}

// Joins a stretch's segments, bodies and insertion events to those before it
// in file order: the plain segment a stretch ends with and the one the next
// starts with are one stretch of the file.
void appendStretch(SceneFileContents &all, SceneFileContents &part, const TextSceneReader &reader,
                   InsertionTracker &insertion, std::string_view text, const std::shared_ptr<const void> &keeper) {
    SceneFileLayout &layout = all.scene.file, &more = part.scene.file;
    size_t base = 0, joined = 0;
    auto segments = more.segments.begin();
    if (!layout.segments.empty()) {
        // Both are views into the same bytes, one right after the other.
        std::string_view before = layout.segments.back().text, after = segments->text;
        joined = before.size();
        layout.segments.back().text =
            SceneText(keeper, text.substr(static_cast<size_t>(before.data() - text.data()), joined + after.size()));
        base = layout.segments.size() - 1;
        ++segments;
    } else {
        layout.eol = more.eol;
    }
    for (; segments != more.segments.end(); ++segments) layout.segments.push_back(std::move(*segments));
    for (const TextSceneReader::Insertion &event : reader.insertions()) {
        size_t offset = event.offset + (event.segment == 0 ? joined : 0);
        if (event.masterEnded)
            insertion.masterEnded(layout, base + event.segment, offset);
        else
            insertion.firstItem(layout, base + event.segment, offset);
    }
    for (PluginBody &body : part.bodies) {
        body.segment += base;
        all.bodies.push_back(std::move(body));
    }
    layout.masterHandlers += more.masterHandlers;
    for (auto &[id, file] : part.scene.objectFiles) all.scene.objectFiles[id] = std::move(file);
}

// What a stretch holds at most: its lines (each but the file's last ends
// in a line end) and the lines that may declare an item, as the scanner
// tells them (some may lie inside blocks).
struct StretchCount {
    size_t lines = 0;
    size_t declarations = 0;
};

StretchCount countStretch(std::string_view text, size_t from, size_t to, bool mapped) {
    StretchCount count;
    PagesBehind behind(text, mapped, from);
    forEachLineFrom(text.substr(0, to), from, 0, [&](const SceneLine &line) {
        behind.passed(line.offset);
        count.lines += 1;
        size_t at = words::skipBlanks(line.text);
        if (at < line.text.size() && (line.text[at] == 'A' || line.text[at] == 'L') &&
            isDeclarationKeyword(leadingKeyword(line.text.substr(at))))
            count.declarations += 1;
        return true;
    });
    behind.handBack(to);
    return count;
}

// Room for `count` items, made on this thread while `threads` threads fault
// in the pages beforehand (the system's preparing of fresh memory is the
// most of making them).
std::vector<Item> madeItems(size_t count, size_t threads) {
    std::vector<Item> items;
    items.reserve(count);
    preferHugePages(items.data(), count * sizeof(Item));
    size_t bytes = count * sizeof(Item), share = bytes / threads + 1;
    {
        std::vector<std::jthread> faulting;
        for (size_t at = 0; at < bytes; at += share)
            faulting.emplace_back([&items, at, size = std::min(share, bytes - at)] {
                populatePages(reinterpret_cast<char *>(items.data()) + at, size);
            });
    }
    items.resize(count);
    return items;
}

// The stretches' items, each stretch's after the last of the one before.
void closeGaps(std::vector<Item> &items, const std::vector<size_t> &firsts, const std::vector<size_t> &used) {
    size_t to = 0;
    for (size_t i = 0; i < firsts.size(); ++i)
        for (size_t k = 0; k < used[i]; ++k, ++to)
            if (firsts[i] + k != to) items[to] = std::move(items[firsts[i] + k]);
    items.resize(to);
}

} // namespace

bool readTextScene(const HeldBytes &bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    return readTextSceneInStretches(bytes, fileName, server, contents, error, kSceneStretchBytes);
}

bool readTextSceneInStretches(const HeldBytes &bytes, const std::string &fileName, std::string_view server,
                              SceneFileContents &contents, std::string &error, size_t stretchBytes) {
    std::string_view text = bytes.bytes;
    auto fail = [&](int line, const std::string &reason) {
        error = fileName + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    if (text.size() >= 0xffffffffu) return fail(1, "file too large");
    if (text.empty()) return fail(1, "not a Layout scene (the file is empty)");

    std::vector<size_t> starts = stretchStarts(text, stretchBytes);
    starts.push_back(text.size());
    size_t count = starts.size() - 1;
    std::vector<std::unique_ptr<TextSceneReader>> readers;
    for (size_t i = 0; i < count; ++i) readers.push_back(std::make_unique<TextSceneReader>(bytes, server));
    std::vector<char> read(count, 0);
    std::vector<Item> items;
    std::vector<size_t> firstItems(count, 0), used(count, 0);
    if (count > 1) {
        // Each stretch's lines are counted first, for the number of its
        // first line and room for its items in one list.
        std::vector<StretchCount> counts(count);
        {
            std::vector<std::jthread> counting;
            for (size_t i = 0; i < count; ++i)
                counting.emplace_back(
                    [&, i] { counts[i] = countStretch(text, starts[i], starts[i + 1], bytes.mapped); });
        }
        std::vector<int> firstLines(count, 1);
        size_t declarations = counts[0].declarations;
        for (size_t i = 1; i < count; ++i) {
            firstLines[i] = firstLines[i - 1] + static_cast<int>(counts[i - 1].lines);
            firstItems[i] = declarations;
            declarations += counts[i].declarations;
        }
        items = madeItems(declarations, count);
        for (size_t i = 0; i < count; ++i)
            readers[i]->items().declareInto(items.data() + firstItems[i], counts[i].declarations);
        {
            std::vector<std::jthread> reading;
            for (size_t i = 1; i < count; ++i)
                reading.emplace_back(
                    [&, i] { read[i] = readers[i]->readStretch(starts[i], starts[i + 1], firstLines[i]); });
            read[0] = readers[0]->readStretch(0, starts[1], 1);
        }
        for (size_t i = 0; i < count; ++i) used[i] = readers[i]->items().declaredInto();
    } else {
        read[0] = readers[0]->readStretch(0, text.size(), 1);
    }

    // A later stretch stands only where the lines before it left the
    // scanner as it assumed, and gave its items IDs of their own; else the
    // file is read again in one.
    for (size_t i = 0; i < count; ++i) {
        TextSceneReader &reader = *readers[i];
        if (!read[i]) return fail(reader.failedLine(), reader.reason());
        bool last = i + 1 == count;
        if (last && !reader.finishFile()) return fail(reader.failedLine(), reader.reason());
        bool sound = reader.endsOutsideBlocks() && reader.declared() && !reader.items().overflowed();
        if (!last && (!sound || readers[i + 1]->derivedIds() || readers[i + 1]->items().overflowed())) {
            readers.clear();
            std::vector<Item>().swap(items); // let go before reading again
            return readTextSceneInStretches(bytes, fileName, server, contents, error, SIZE_MAX);
        }
    }

    SceneFileContents all;
    all.scene.file.form = SceneForm::Text;
    std::vector<SceneFileContents> parts;
    for (size_t i = 0; i < count; ++i) parts.push_back(readers[i]->take(starts[i + 1]));
    InsertionTracker insertion;
    for (size_t i = 0; i < count; ++i) appendStretch(all, parts[i], *readers[i], insertion, text, bytes.keeper);
    insertion.end(all.scene.file, all.scene.file.segments.back().text.size());
    if (count > 1) {
        closeGaps(items, firstItems, used);
        all.scene.items = std::move(items);
    } else {
        all.scene.items = std::move(parts[0].scene.items);
    }
    for (PluginBody &body : all.bodies) body.where = fileName + ":" + body.where;
    contents = std::move(all);
    return true;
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
    return readTextScene(HeldBytes{buffer, std::string_view(buffer->bytes.get(), filled)}, fileName, server, contents,
                         error);
}

bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error) {
    return readTextScene(heldCopy(bytes), fileName, server, contents, error);
}

} // namespace emu
