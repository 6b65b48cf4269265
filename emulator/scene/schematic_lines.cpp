// The plain segments are scanned as the reader scanned them, so that the
// n-th declaration found is the n-th item and lines inside other plug-ins'
// bodies and { } blocks are never taken for item lines.
#include "scene/schematic_lines.h"

#include <algorithm>
#include <cstdio>

#include "scene/scene_line_scanner.h"

namespace emu {

namespace {

// Patches moved items' SchematicPosition lines into the plain text of a scene layout. One pass
// over the lines records where each item's declaration and position lie, as offsets. The n-th
// declaration is then paired with the n-th item, and an edit is collected for each moved one. The
// edits are applied from the back, so offsets found in the first pass stay valid, and the layout's
// insertion offset is shifted along with the text.
struct LineEdit {
    size_t segment;
    size_t offset;
    size_t length; // bytes replaced; 0 inserts
    std::string text;
};

// Where each item's lines lie: its declaration line and its SchematicPosition line.
struct ItemLines {
    size_t segment = 0;
    // Offset just past the declaration line, its line end included: the place where a missing
    // position line goes in.
    size_t declarationEnd = 0;
    std::string eol;
    bool hasPosition = false;
    size_t positionSegment = 0, positionOffset = 0, positionLength = 0;
    std::string positionEol;
};

// What the full line has beyond its text; empty for a last line without a line end.
std::string_view lineEnd(const SceneLine &line) { return line.full.substr(line.text.size()); }

} // namespace

std::string schematicLine(double x, double y) {
    char text[96];
    std::snprintf(text, sizeof text, "SchematicPosition %.6f %.6f", x, y);
    return text;
}

void writeMovedPositions(Scene &scene) {
    // With nothing moved the text is not even scanned, so it stays byte for byte the same.
    if (scene.moved.empty()) return;
    SceneFileLayout &layout = scene.file;
    std::vector<ItemLines> found;
    // One scanner serves all plain segments, so nesting left open at the end of one still counts
    // in the next.
    SceneLineScanner scanner;
    std::string ignored;
    for (size_t s = 0; s < layout.segments.size(); ++s) {
        const SceneSegment &segment = layout.segments[s];
        if (segment.isBlock()) continue;
        forEachLine(segment.text, 1, [&](const SceneLine &line) {
            // Taken before the scanner sees the line, because the line itself may change the
            // nesting.
            bool top = scanner.atTopLevel();
            std::string_view key = firstWord(line.text);
            scanner.line(line.text, line.number, ignored);
            if (!top || key.empty() || key == "Plugin" || key[0] == '{' || key[0] == '}') return true;
            if (SceneItemsReader::isDeclaration(key)) {
                ItemLines lines;
                lines.segment = s;
                lines.declarationEnd = line.offset + line.full.size();
                lines.eol = std::string(lineEnd(line));
                if (lines.eol.empty()) lines.eol = layout.eol;
                found.push_back(lines);
            } else if (key == "SchematicPosition" && !found.empty()) {
                // The position belongs to the latest declaration. If an item has several such
                // lines, the last one is the one replaced.
                ItemLines &lines = found.back();
                lines.hasPosition = true;
                lines.positionSegment = s;
                lines.positionOffset = line.offset;
                // Covers the text without its line end, so a replaced line keeps the line end it
                // had.
                lines.positionLength = line.text.size();
            }
            return true;
        });
    }
    std::vector<LineEdit> edits;
    for (size_t i = 0; i < scene.items.size() && i < found.size(); ++i) {
        const Item &item = scene.items[i];
        if (scene.moved.count(item.id) == 0) continue;
        const ItemLines &lines = found[i];
        std::string text = schematicLine(item.schemaX, item.schemaY);
        // A present line is replaced in place. Otherwise a new line is inserted after the
        // declaration; if that is the segment's last line and has no "\n", a line end goes in
        // first so the two do not run together.
        if (lines.hasPosition)
            edits.push_back({lines.positionSegment, lines.positionOffset, lines.positionLength, text});
        else
            edits.push_back({lines.segment, lines.declarationEnd, 0,
                             (lines.declarationEnd == layout.segments[lines.segment].text.size() &&
                                      !layout.segments[lines.segment].text.empty() &&
                                      layout.segments[lines.segment].text.back() != '\n'
                                  ? lines.eol
                                  : "") +
                                 text + lines.eol});
    }
    // Back to front, so that earlier offsets stay true.
    std::sort(edits.begin(), edits.end(), [](const LineEdit &a, const LineEdit &b) {
        return a.segment != b.segment ? a.segment > b.segment : a.offset > b.offset;
    });
    for (const LineEdit &edit : edits) {
        // An edit ahead of the insertion point moves it by the change in length: at offset 100,
        // replacing 30 bytes with 42 gives 112. Adding before subtracting keeps the unsigned sum
        // from dropping below zero.
        layout.segments[edit.segment].text.replace(edit.offset, edit.length, edit.text);
        if (edit.segment == layout.insertSegment && edit.offset < layout.insertOffset)
            layout.insertOffset = layout.insertOffset + edit.text.size() - edit.length;
    }
    // The moves are now in the text, so the next sync has no positions to rewrite.
    scene.moved.clear();
}

} // namespace emu
