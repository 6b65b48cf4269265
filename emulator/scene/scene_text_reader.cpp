// Text scenes, line by line: plain lines go to the line scanner and are kept
// byte for byte in plain segments; a Tessarune block's header and EndPlugin
// lines frame a segment of its own, and its body is checked into tokens.
#include "scene/scene_text_reader.h"

#include <optional>

#include "scene/scene_line_scanner.h"

namespace emu {

bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error, PlainText plain) {
    auto fail = [&](int line, const std::string &reason) {
        error = fileName + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    if (bytes.size() >= 0xffffffffu) return fail(1, "file too large");
    SceneFileContents result;
    SceneFileLayout &layout = result.scene.file;
    layout.form = SceneForm::Text;
    SceneLineScanner scanner;
    InsertionTracker insertion;
    size_t plainStart = 0;
    std::optional<TextBlockParser> body; // while inside a Tessarune block
    SceneSegment block;
    int blockLine = 0;
    std::string reason;
    int failedLine = 0;

    auto flushPlain = [&](size_t end) {
        if (plain == PlainText::Deferred) {
            result.plainSpans.push_back({layout.segments.size(), plainStart, end - plainStart});
            layout.segments.push_back({});
        } else {
            layout.segments.push_back({std::string(bytes.substr(plainStart, end - plainStart)), nullptr, {}, {}});
        }
    };

    bool read = forEachLine(bytes, 1, [&](const SceneLine &line) {
        failedLine = line.number;
        if (line.number == 1) {
            std::string_view rest;
            if (firstWord(line.text, &rest) != "LWSC" || !firstWord(rest).empty()) {
                reason = "not a Layout scene (the first line is not LWSC)";
                return false;
            }
            layout.eol = line.full.ends_with('\n') ? std::string(line.full.substr(line.text.size())) : "\n";
            return true;
        }
        if (body) {
            if (firstWord(line.text) != "EndPlugin") return body->addLine(line.text, line.number, reason);
            if (body->depth() > 0) {
                failedLine = body->innermostOpenLine();
                reason = "block not closed before EndPlugin (line " + std::to_string(line.number) + ")";
                return false;
            }
            block.closing = std::string(line.full);
            layout.segments.push_back(std::move(block));
            result.bodies.push_back(
                {layout.segments.size() - 1, fileName + ":" + std::to_string(blockLine), body->take(), {}});
            body.reset();
            plainStart = line.offset + line.full.size();
            insertion.masterEnded(layout, layout.segments.size(), 0);
            return true;
        }
        if (scanner.atTopLevel() && isModuleHeader(line.text, server)) {
            flushPlain(line.offset);
            block = SceneSegment{std::string(line.full), nullptr, {}, {}};
            block.eol =
                line.full.size() > line.text.size() ? std::string(line.full.substr(line.text.size())) : layout.eol;
            blockLine = line.number;
            scanner.countMasterHandler();
            size_t bodyEnd = bytes.find("EndPlugin", line.offset);
            body.emplace(bytes, (bodyEnd == std::string_view::npos ? bytes.size() : bodyEnd) - line.offset);
            return true;
        }
        if (!scanner.line(line.text, line.number, reason)) return false;
        if (scanner.event() == SceneLineScanner::MasterBlockEnded)
            insertion.masterEnded(layout, layout.segments.size(), line.offset + line.full.size() - plainStart);
        else if (scanner.event() == SceneLineScanner::FirstDeclaration)
            insertion.firstItem(layout, layout.segments.size(), line.offset - plainStart);
        return true;
    });
    if (!read) return fail(failedLine, reason);
    if (bytes.empty()) return fail(1, "not a Layout scene (the file is empty)");
    if (body) return fail(blockLine, "Plugin block without EndPlugin");
    if (!scanner.finish(reason, failedLine)) return fail(failedLine, reason);
    flushPlain(bytes.size());
    insertion.end(layout, bytes.size() - plainStart);
    layout.masterHandlers = scanner.masterHandlers();
    result.scene.items = scanner.items.finish();
    result.scene.objectFiles = scanner.items.takeObjectFiles();
    contents = std::move(result);
    return true;
}

void takePlainText(SceneFileLayout &layout, const std::vector<PlainSpan> &spans, std::string &&bytes) {
    if (spans.empty()) return;
    const PlainSpan *largest = &spans[0];
    for (const PlainSpan &span : spans)
        if (span.length > largest->length) largest = &span;
    for (const PlainSpan &span : spans)
        if (&span != largest) layout.segments[span.segment].text.assign(bytes, span.offset, span.length);
    std::string taken = std::move(bytes);
    taken.resize(largest->offset + largest->length);
    taken.erase(0, largest->offset);
    layout.segments[largest->segment].text = std::move(taken);
}

} // namespace emu
