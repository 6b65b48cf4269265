// What a scene reader hands to the loader: the scene with its file layout,
// and the body of each Tessarune block, checked and ready for a load state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene.h"
#include "scene/text_blocks.h"

namespace emu {

struct PluginBody {
    size_t segment;        // the block's segment in `scene.file.segments`
    std::string where;     // "FILE:LINE" or "FILE: byte N", for messages
    TextBlocks text;       // text form: checked, to be read through a TextBlockReader
    std::string_view tree; // binary form
    // The binary form's bytes, which `tree` points into: the body's alone,
    // which nothing reads again once it is loaded.
    std::unique_ptr<std::string> storage;
    // What holds the bytes `text` points into (the scene's own).
    std::shared_ptr<const void> held;
};

struct SceneFileContents {
    Scene scene;
    std::vector<PluginBody> bodies;
};

// Where new blocks go while a reader walks the segments: after the last
// master handler block, else before the first item, else at the end.
struct InsertionTracker {
    bool afterMaster = false;
    bool beforeItem = false;
    void masterEnded(SceneFileLayout &layout, size_t segment, size_t offset) {
        afterMaster = true;
        layout.insertSegment = segment;
        layout.insertOffset = offset;
        layout.blankAfterInsert = false;
    }
    void firstItem(SceneFileLayout &layout, size_t segment, size_t offset) {
        if (afterMaster || beforeItem) return;
        beforeItem = true;
        layout.insertSegment = segment;
        layout.insertOffset = offset;
        layout.blankAfterInsert = true;
    }
    // `lastSize`: the bytes of the last segment, a plain one.
    void end(SceneFileLayout &layout, size_t lastSize) {
        if (afterMaster || beforeItem) return;
        layout.insertSegment = layout.segments.size() - 1;
        layout.insertOffset = lastSize;
    }
};

} // namespace emu
