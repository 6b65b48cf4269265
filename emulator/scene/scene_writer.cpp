// Scene writing. The layout is synced first, so that what is written and what
// the session remembers about the file stay the same.
#include "scene/scene_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "lwglobsrv.h"
#include "scene/binary_blocks.h"
#include "scene/scene_binary_reader.h"
#include "scene/schematic_lines.h"
#include "scene/text_blocks.h"

namespace emu {

namespace {

// Turns a scene into file bytes, in text or binary form, and hands them to a sink in pieces. A
// write first syncs the layout: blocks of dead instances go, blocks for new instances are spliced
// in at the insertion point, and moved item positions are patched. Plain segments are then copied
// as they stand, while block bodies are produced afresh through the save callback. The sync steps
// share insertSegment and insertOffset, so a change to the segment list must adjust both. The
// binary form wraps the same pieces in TEXT and PLUG chunks, whose lengths come first.
constexpr LWID kTextChunk = LWID_('T', 'E', 'X', 'T');
constexpr LWID kPluginChunk = LWID_('P', 'L', 'U', 'G');

// Compares addresses without following them, so a pointer to a destroyed instance may be passed.
// Null counts as not alive.
bool alive(const std::vector<const MasterInstance *> &living, const MasterInstance *master) {
    return master != nullptr && std::find(living.begin(), living.end(), master) != living.end();
}

std::string number(double value) {
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

std::string hexId(uint32_t id) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", id);
    return digits;
}

// Lines for the items of a scene that no file described.
std::string itemLines(const Scene &scene, const std::string &eol) {
    std::string out;
    for (const Item &item : scene.items) {
        std::string id = hexId(item.id);
        switch (item.type) {
        case ItemType::Object: {
            auto file = scene.objectFiles.find(item.id);
            // Zero points and no file make a null object. A negative count with no file still gets
            // a LoadObjectLayer line, under the item's name, but no NumPoints line.
            if (item.points == 0 && file == scene.objectFiles.end()) {
                out += "AddNullObject " + id + " " + item.name + eol;
                break;
            }
            out += "LoadObjectLayer 1 " + id + " " + (file != scene.objectFiles.end() ? file->second : item.name) + eol;
            if (item.points >= 0) out += "NumPoints " + std::to_string(item.points) + eol;
            break;
        }
        case ItemType::Bone: out += "AddBone " + id + eol + "BoneName " + item.name + eol; break;
        case ItemType::Light: out += "AddLight " + id + eol + "LightName " + item.name + eol; break;
        case ItemType::Camera: out += "AddCamera " + id + eol + "CameraName " + item.name + eol; break;
        }
        if (item.parent != 0) out += "ParentItem " + hexId(item.parent) + eol;
        if (item.flags & LWITEMF_LOCKED) out += "ItemLock 1" + eol;
        if (item.placed) out += "SchematicPosition " + number(item.schemaX) + " " + number(item.schemaY) + eol;
    }
    return out;
}

void dropDeadBlocks(const std::vector<const MasterInstance *> &living, SceneFileLayout &layout) {
    std::vector<SceneSegment> &segments = layout.segments;
    // Runs from the back down to index 1, so an erase leaves the indices still to visit unchanged
    // and segments[i - 1] exists for each one.
    for (size_t i = segments.size(); i-- > 1;) {
        if (!segments[i].isBlock() || alive(living, segments[i].instance) || i + 1 >= segments.size()) continue;
        // A block stands between plain segments. Chunks kept before the
        // second stay between the two texts: the block alone goes.
        if (!segments[i + 1].kept.empty()) {
            // One segment disappears here, so an insertion point behind the block moves down by
            // one. Its offset stays, as its own text is unchanged.
            if (layout.insertSegment > i) layout.insertSegment -= 1;
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Otherwise the two plain neighbours merge.
        if (layout.insertSegment == i + 1) {
            // The insertion point lies in the text about to be joined on, so it moves to the
            // joined segment. With 10 bytes in the segment before, offset 3 becomes 13. This must
            // happen before the append below, which changes that size.
            layout.insertSegment = i - 1;
            layout.insertOffset += segments[i - 1].text.size();
        } else if (layout.insertSegment > i + 1) {
            layout.insertSegment -= 2;
        }
        segments[i - 1].text += segments[i + 1].text;
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i),
                       segments.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
}

void addNewBlocks(const InstanceBlocks &blocks, const std::vector<const MasterInstance *> &living,
                  SceneFileLayout &layout) {
    std::vector<const MasterInstance *> fresh;
    for (const MasterInstance *master : living) {
        // An instance already named by a segment keeps its block, so a second sync adds nothing
        // for it.
        bool placed = std::any_of(layout.segments.begin(), layout.segments.end(),
                                  [&](const SceneSegment &segment) { return segment.instance == master; });
        if (!placed) fresh.push_back(master);
    }
    if (fresh.empty()) return;
    SceneSegment &plain = layout.segments[layout.insertSegment];
    SceneText before = plain.text.substr(0, layout.insertOffset);
    SceneText after = plain.text.substr(layout.insertOffset);
    // A new block starts a line of its own, even after a last line that had
    // no line end (in the plain text, or the closing of a block before, or
    // a plain text before kept chunks).
    SceneText *plainBefore = &before;
    std::string *closingBefore = nullptr;
    std::string_view lineBefore = before;
    // With nothing ahead of the insertion point in its own segment, walks back to the nearest
    // segment with text. For a block that is its closing line. If all are empty, no line end is
    // added.
    for (size_t s = layout.insertSegment; lineBefore.empty() && s-- > 0;) {
        SceneSegment &segment = layout.segments[s];
        plainBefore = segment.isBlock() ? nullptr : &segment.text;
        closingBefore = segment.isBlock() ? &segment.closing : nullptr;
        lineBefore = segment.isBlock() ? std::string_view(segment.closing) : segment.text.view();
    }
    if (!lineBefore.empty() && lineBefore.back() != '\n') {
        // A trailing "\r" is completed with "\n" to make one "\r\n"; adding a full line end would
        // leave a stray "\r" before it.
        std::string end = lineBefore.back() == '\r' ? std::string("\n") : layout.eol;
        if (plainBefore != nullptr) *plainBefore += end;
        if (closingBefore != nullptr) *closingBefore += end;
    }
    if (layout.blankAfterInsert) after = SceneText(layout.eol + std::string(after.view()));
    std::vector<SceneSegment> inserted;
    // The kept chunks go with the first half, since the binary writer puts a segment's kept bytes
    // ahead of its text. The copy is made before the erase below ends the life of `plain`.
    inserted.push_back({before, nullptr, {}, {}, plain.kept});
    for (size_t i = 0; i < fresh.size(); ++i) {
        // An empty plain segment separates two new blocks, which keeps the rule that
        // dropDeadBlocks relies on when it merges neighbours.
        if (i > 0) inserted.push_back({});
        // The number is counted up first: after 3 handlers the new block is "Plugin MasterHandler
        // 4". Dropping a block does not lower the count.
        layout.masterHandlers += 1;
        inserted.push_back({"Plugin MasterHandler " + std::to_string(layout.masterHandlers) + " " +
                                blocks.blockServer(fresh[i]) + layout.eol,
                            fresh[i], "EndPlugin" + layout.eol, layout.eol, {}});
    }
    inserted.push_back({after, nullptr, {}, {}, {}});
    auto at = layout.segments.begin() + static_cast<std::ptrdiff_t>(layout.insertSegment);
    at = layout.segments.erase(at);
    layout.segments.insert(at, inserted.begin(), inserted.end());
    // Points at the trailing plain segment. Two new blocks make five segments in place of one, so
    // the index grows by 4; with offset 0, the next new block lands right after these.
    layout.insertSegment += inserted.size() - 1;
    layout.insertOffset = 0;
    layout.blankAfterInsert = false;
}

// The text form goes to `drain` as it is written (a body may run to
// millions of lines); the binary form is held whole, as its block lengths
// come before the blocks.
void writeBody(const SceneSegment &block, const BodySaver &save, SceneForm form, std::string &out,
               const SceneSink &drain = {}) {
    if (form == SceneForm::Binary) {
        BinaryBlockWriter writer(out);
        save(block, writer.state());
        writer.finish();
    } else {
        TextBlockWriter writer(out, block.eol, drain);
        save(block, writer.state());
        writer.finish();
    }
}

// The length counts what follows the header, not the eight header bytes themselves.
void appendChunkHeader(std::string &out, LWID id, size_t length) {
    appendBigEndian(out, id);
    appendBigEndian(out, static_cast<uint32_t>(length));
}

// A frame line of a PLUG chunk always ends in a line end, also where the
// text form had none (an EndPlugin as the file's last line).
std::string framed(std::string_view line, const std::string &eol) {
    std::string frame(line);
    // "EndPlugin" gains the block's line end, "EndPlugin\r" gains just "\n", and a line ending in
    // "\n" stays as it is.
    if (line.empty() || line.back() != '\n') frame += line.empty() || line.back() != '\r' ? eol : "\n";
    return frame;
}

} // namespace

void syncSceneLayout(Scene &scene, const InstanceBlocks &blocks) {
    SceneFileLayout &layout = scene.file;
    // No segments means no file was read, so one plain segment is built from the items. The
    // insertion point sits right behind the header, at offset 8 with "\n" line ends, which puts
    // new blocks before the items.
    if (layout.segments.empty()) {
        std::string header = "LWSC" + layout.eol + "5" + layout.eol + layout.eol;
        layout.segments.push_back({header + itemLines(scene, layout.eol), nullptr, {}, {}, {}});
        layout.insertSegment = 0;
        layout.insertOffset = header.size();
        layout.blankAfterInsert = !scene.items.empty();
    }
    // Dead blocks go first, so that new ones are spliced into the merged text. Positions come
    // last, when the segments have their final places.
    std::vector<const MasterInstance *> living = blocks.blockInstances();
    dropDeadBlocks(living, layout);
    addNewBlocks(blocks, living, layout);
    writeMovedPositions(scene);
}

void writeSceneLayout(const SceneFileLayout &layout, SceneForm form, const BodySaver &save, const SceneSink &sink) {
    std::string out;
    if (form == SceneForm::Binary) {
        out += kBinaryMagic;
        appendBigEndian(out, kBinaryVersion);
        sink(out);
    }
    for (const SceneSegment &segment : layout.segments) {
        out.clear();
        if (!segment.isBlock()) {
            // Chunks of other kinds have no text form.
            if (form == SceneForm::Binary && !segment.kept.empty()) sink(segment.kept);
            // Empty text gets no chunk, so splitting at the insertion point leaves no empty TEXT
            // chunks behind.
            if (form == SceneForm::Binary && !segment.text.empty()) {
                appendChunkHeader(out, kTextChunk, segment.text.size());
                sink(out);
            }
            if (form == SceneForm::Text || !segment.text.empty()) sink(segment.text);
            continue;
        }
        if (form == SceneForm::Text) {
            out += segment.text;
            // The writer may hand `out` to the sink and clear it several times on the way. What is
            // left over goes out together with the closing line.
            writeBody(segment, save, form, out, sink);
            out += segment.closing;
            sink(out);
            continue;
        }
        std::string header = framed(segment.text, segment.eol), closing = framed(segment.closing, segment.eol);
        std::string body;
        writeBody(segment, save, form, body);
        // The 8 covers the two length fields below. A header of 30 bytes, a closing of 10 and a
        // body of 100 give 148. The closing line stands ahead of the body here, unlike in the text
        // form.
        appendChunkHeader(out, kPluginChunk, 8 + header.size() + closing.size() + body.size());
        appendBigEndian(out, static_cast<uint32_t>(header.size()));
        out += header;
        appendBigEndian(out, static_cast<uint32_t>(closing.size()));
        out += closing;
        out += body;
        sink(out);
    }
}

void writeScene(Scene &scene, const InstanceBlocks &blocks, SceneForm form, const SceneSink &sink) {
    syncSceneLayout(scene, blocks);
    const SceneFileLayout &layout = scene.file;
    std::vector<const MasterInstance *> living = blocks.blockInstances();
    auto save = [&blocks, &living](const SceneSegment &block, const LWSaveState *state) {
        // A block whose instance is not living keeps its frame lines but gets an empty body.
        if (alive(living, block.instance)) blocks.saveBlock(block.instance, state);
    };
    writeSceneLayout(layout, form == SceneForm::AsLoaded ? layout.form : form, save, sink);
}

std::string writeScene(Scene &scene, const InstanceBlocks &blocks, SceneForm form) {
    std::string out;
    writeScene(scene, blocks, form, [&out](std::string_view piece) { out += piece; });
    return out;
}

} // namespace emu
