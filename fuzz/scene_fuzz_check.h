// What both scene fuzz targets check for any input: reading never crashes
// and either fails with a message naming the file, or gives bodies that the
// module loads, and what the module then saves reads back to the same picker
// in both forms.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/picker.h"
#include "model/scene_blocks.h"
#include "scene/binary_blocks.h"
#include "scene/scene_binary_reader.h"
#include "scene/scene_text_reader.h"
#include "scene/text_blocks.h"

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

inline void checkScene(std::string_view bytes, bool binary) {
    emu::SceneFileContents contents;
    std::string error;
    bool read = binary ? emu::readBinaryScene(bytes, "fuzz.lws", contents, error)
                       : emu::readTextScene(bytes, "fuzz.lws", contents, error);
    if (!read) {
        if (error.rfind("fuzz.lws:", 0) != 0) broken("error without the file name", error);
        return;
    }
    for (const emu::PluginBody &body : contents.bodies) {
        Character *character = newCharacter();
        if (character == nullptr) return;
        if (binary) {
            emu::BinaryBlockReader reader(body.tree);
            loadPicker(character, reader.state());
        } else {
            emu::TextBlockReader reader(body.text);
            loadPicker(character, reader.state());
        }
        checkSavedPicker(character);
        freeCharacter(character);
    }
}

} // namespace fuzzcheck
