// What both scene fuzz targets check for any input: reading never crashes
// and either fails with a message naming the file, or gives bodies that the
// module loads, and what the module then saves reads back to the same picker
// in both forms. A scene that reads is also written in both forms: each
// written file reads, with the same items, instances and pickers; writing
// again in the same form gives the same bytes; and a text scene written with
// its bodies as read is the input itself.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/picker.h"
#include "model/scene_blocks.h"
#include "scene/binary_blocks.h"
#include "scene/scene_binary_reader.h"
#include "scene/scene_line_scanner.h"
#include "scene/scene_text_reader.h"
#include "scene/scene_writer.h"
#include "scene/text_blocks.h"
#include "session/editor_screen.h"

namespace fuzzcheck {

[[noreturn]] inline void broken(const char *what, const std::string &detail) {
    std::fprintf(stderr, "scene fuzz check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

inline std::string saveText(Character *character) {
    std::string out;
    emu::TextBlockWriter writer(out, "\n");
    savePicker(character, writer.state());
    writer.finish();
    return out;
}

inline std::string saveBinary(Character *character) {
    std::string out;
    emu::BinaryBlockWriter writer(out);
    savePicker(character, writer.state());
    writer.finish();
    return out;
}

inline emu::TextBlocks parseText(std::string_view text) {
    emu::TextBlockParser parser(text);
    std::string reason;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!parser.addLine(text.substr(start, end - start), ++number, reason))
            broken("saved text does not read", reason);
        start = end + 1;
    }
    if (parser.depth() != 0) broken("saved text leaves a block open", std::string(text));
    return parser.take();
}

// The module's own output, loaded into a fresh picker and saved again, must
// come out the same.
inline void checkSavedPicker(Character *character) {
    std::string text = saveText(character);
    std::string binary = saveBinary(character);
    size_t offset = 0;
    std::string reason;
    if (!emu::checkBinaryBlocks(binary, offset, reason)) broken("saved binary does not read", reason);

    emu::TextBlocks blocks = parseText(text);
    Character *fromText = newCharacter();
    emu::TextBlockReader textReader(blocks);
    loadPicker(fromText, textReader.state());
    Character *fromBinary = newCharacter();
    emu::BinaryBlockReader binaryReader(binary);
    loadPicker(fromBinary, binaryReader.state());
    if (saveText(fromText) != text) broken("text round trip changed the picker", text);
    if (saveText(fromBinary) != text) broken("binary round trip changed the picker", text);
    freeCharacter(fromText);
    freeCharacter(fromBinary);
}

struct CharacterFree {
    void operator()(Character *character) const { freeCharacter(character); }
};
using CharacterPtr = std::unique_ptr<Character, CharacterFree>;

// A scene as read, with each body loaded into a picker by the module.
struct ReadScene {
    emu::SceneFileContents contents;
    std::vector<CharacterPtr> pickers; // one per body, in file order
};

inline bool readScene(std::string_view bytes, bool binary, ReadScene &scene, std::string &error) {
    bool read = binary ? emu::readBinaryScene(bytes, "fuzz.lws", emu::kServerName, scene.contents, error)
                       : emu::readTextScene(bytes, "fuzz.lws", emu::kServerName, scene.contents, error);
    if (!read) return false;
    for (const emu::PluginBody &body : scene.contents.bodies) {
        CharacterPtr character(newCharacter());
        if (character == nullptr) broken("no picker", "newCharacter answered null");
        if (binary) {
            emu::BinaryBlockReader reader(body.tree);
            loadPicker(character.get(), reader.state());
        } else {
            emu::TextBlockReader reader(body.text);
            loadPicker(character.get(), reader.state());
        }
        scene.pickers.push_back(std::move(character));
    }
    return true;
}

// The scene in `form`, each body saved by the module from its picker (or
// left empty).
inline std::string writeScene(const ReadScene &scene, emu::SceneForm form, bool bodies = true) {
    const emu::SceneFileLayout &layout = scene.contents.scene.file;
    std::vector<Character *> bySegment(layout.segments.size(), nullptr);
    for (size_t i = 0; i < scene.contents.bodies.size(); ++i)
        bySegment[scene.contents.bodies[i].segment] = scene.pickers[i].get();
    std::string out;
    emu::writeSceneLayout(
        layout, form,
        [&](const emu::SceneSegment &block, const LWSaveState *state) {
            Character *character = bySegment[static_cast<size_t>(&block - layout.segments.data())];
            if (character == nullptr) broken("a block without its body", std::string(block.text.view()));
            if (bodies) savePicker(character, state);
        },
        [&out](std::string_view piece) { out += piece; });
    return out;
}

inline std::string itemText(const emu::Item &item) {
    char place[80];
    std::snprintf(place, sizeof place, " %d %a %a %d %u", item.placed, item.schemaX, item.schemaY, item.points,
                  item.flags);
    return std::to_string(item.id) + " " + std::to_string(static_cast<int>(item.type)) + " " + item.name + " " +
           std::to_string(item.parent) + place;
}

// Items, object files, master handler count and pickers, as text to compare.
inline std::string sceneSummary(const ReadScene &scene) {
    const emu::Scene &read = scene.contents.scene;
    std::string out = std::to_string(read.file.masterHandlers) + " master handlers\n";
    for (const emu::Item &item : read.items) out += itemText(item) + "\n";
    for (const auto &[id, file] : read.objectFiles) out += "file " + std::to_string(id) + " " + file + "\n";
    for (const CharacterPtr &picker : scene.pickers) out += "picker\n" + saveText(picker.get());
    return out;
}

// Follows the segments through the text scene they were read from: plain
// segments and frame lines are its bytes, each body lies between its Plugin
// line and the first EndPlugin line after it. Returns the scene without its
// bodies.
inline std::string withoutBodies(std::string_view bytes, const emu::SceneFileLayout &layout) {
    std::string out;
    size_t at = 0;
    auto take = [&](std::string_view part, const char *what) {
        if (bytes.substr(at, part.size()) != part) broken(what, std::string(bytes.substr(at, 80)));
        at += part.size();
        out += part;
    };
    for (const emu::SceneSegment &segment : layout.segments) {
        if (!segment.isBlock()) {
            take(segment.text, "a plain segment is not the bytes read");
            continue;
        }
        take(segment.text, "a Plugin line is not the bytes read");
        size_t closing = std::string_view::npos;
        emu::forEachLine(bytes.substr(at), 0, [&](const emu::SceneLine &line) {
            if (emu::firstWord(line.text) != "EndPlugin") return true;
            closing = at + line.offset;
            return false;
        });
        if (closing == std::string_view::npos)
            broken("a block without its EndPlugin line", std::string(segment.text.view()));
        at = closing;
        take(segment.closing, "an EndPlugin line is not the bytes read");
    }
    if (at != bytes.size()) broken("the segments end before the scene", std::to_string(at));
    return out;
}

// `written` read back in its form gives `expected`; written again it gives
// the same bytes.
inline void checkWritten(const std::string &written, bool binary, const std::string &expected, const char *what) {
    ReadScene again;
    std::string error;
    if (!readScene(written, binary, again, error)) broken(what, "the written scene does not read: " + error);
    if (sceneSummary(again) != expected) broken(what, "the written scene reads otherwise:\n" + sceneSummary(again));
    if (writeScene(again, binary ? emu::SceneForm::Binary : emu::SceneForm::Text) != written)
        broken(what, "writing the written scene again changes it");
}

// Everything a text read hands over, as text to compare.
inline std::string contentsSummary(const emu::SceneFileContents &contents) {
    const emu::SceneFileLayout &layout = contents.scene.file;
    std::string out = "eol " + layout.eol + " insert " + std::to_string(layout.insertSegment) + " " +
                      std::to_string(layout.insertOffset) + " " + std::to_string(layout.blankAfterInsert) + " " +
                      std::to_string(layout.masterHandlers) + "\n";
    for (const emu::SceneSegment &segment : layout.segments)
        out += "segment [" + std::string(segment.text.view()) + "][" + segment.closing + "][" + segment.eol + "]\n";
    for (const emu::Item &item : contents.scene.items) out += itemText(item) + "\n";
    for (const auto &[id, file] : contents.scene.objectFiles) out += "file " + std::to_string(id) + " " + file + "\n";
    for (const emu::PluginBody &body : contents.bodies)
        out += "body " + std::to_string(body.segment) + " " + body.where + " [" + std::string(body.text.text) + "]\n";
    return out;
}

// Read in stretches of a few bytes on several threads, a text scene reads
// as it does in one, errors included.
inline void checkStretches(std::string_view bytes) {
    emu::SceneFileContents whole, stretched;
    std::string wholeError, stretchedError;
    bool read = emu::readTextScene(bytes, "fuzz.lws", emu::kServerName, whole, wholeError);
    bool readStretched = emu::readTextSceneInStretches(emu::heldCopy(bytes), "fuzz.lws", emu::kServerName, stretched,
                                                       stretchedError, 64);
    if (read != readStretched || wholeError != stretchedError)
        broken("read in stretches", wholeError + " / " + stretchedError);
    if (read && contentsSummary(whole) != contentsSummary(stretched))
        broken("read in stretches", contentsSummary(stretched));
}

inline void checkScene(std::string_view bytes, bool binary) {
    if (!binary) checkStretches(bytes);
    ReadScene scene;
    std::string error;
    if (!readScene(bytes, binary, scene, error)) {
        if (error.rfind("fuzz.lws:", 0) != 0) broken("error without the file name", error);
        return;
    }
    for (const CharacterPtr &picker : scene.pickers) checkSavedPicker(picker.get());

    const std::string summary = sceneSummary(scene);
    const std::string text = writeScene(scene, emu::SceneForm::Text);
    const std::string binaryForm = writeScene(scene, emu::SceneForm::Binary);
    checkWritten(text, false, summary, "text");
    checkWritten(binaryForm, true, summary, "binary");
    if (!binary && writeScene(scene, emu::SceneForm::Text, false) != withoutBodies(bytes, scene.contents.scene.file))
        broken("text written without edits", "the plain lines or frame lines changed");

    // Across forms: the text of the binary form is the text form, but for a
    // line end the binary form adds to a last EndPlugin line without one.
    ReadScene fromBinary;
    if (!readScene(binaryForm, true, fromBinary, error)) broken("binary", error);
    std::string textAgain = writeScene(fromBinary, emu::SceneForm::Text);
    std::string_view added = std::string_view(textAgain).substr(std::min(text.size(), textAgain.size()));
    if (!textAgain.starts_with(text) ||
        (!added.empty() && (text.ends_with('\n') || (added != "\n" && added != "\r\n"))))
        broken("text to binary to text", textAgain);
    ReadScene fromText;
    if (!readScene(text, false, fromText, error)) broken("text", error);
    // The text form has no place for chunks the reader does not know, and
    // the texts they stood between come out of it as one: with such chunks,
    // the binary form made from the text form holds the same text.
    const std::string binaryAgain = writeScene(fromText, emu::SceneForm::Binary);
    bool kept = std::ranges::any_of(scene.contents.scene.file.segments,
                                    [](const emu::SceneSegment &segment) { return !segment.kept.empty(); });
    if (!kept) {
        if (binaryAgain != binaryForm) broken("binary to text to binary", text);
        return;
    }
    ReadScene fromBinaryAgain;
    if (!readScene(binaryAgain, true, fromBinaryAgain, error)) broken("binary again", error);
    if (writeScene(fromBinaryAgain, emu::SceneForm::Text) != text) broken("binary to text to binary", text);
}

} // namespace fuzzcheck
