// Everything a scene reader hands to the loader, as text to compare.
#pragma once

#include <sstream>
#include <string>

#include "scene/scene_contents.h"

// Writes the layout, segments, items, object files and plugin bodies in turn, one record after
// another, so that two readers' results can be compared as strings and a difference shows up in
// the text.
inline std::string sceneContentsSummary(const emu::SceneFileContents &contents) {
    std::ostringstream out;
    const emu::SceneFileLayout &layout = contents.scene.file;
    // The line ending is given by its length, 1 for "\n" and 2 for "\r\n", since the characters
    // themselves would not show.
    out << "eol " << layout.eol.size() << " insert " << layout.insertSegment << " " << layout.insertOffset << " "
        << layout.blankAfterInsert << " masters " << layout.masterHandlers << "\n";
    // Brackets make empty texts and spaces at either end visible.
    for (const emu::SceneSegment &segment : layout.segments)
        out << "segment [" << segment.text.view() << "][" << segment.closing << "][" << segment.eol << "]\n";
    for (const emu::Item &item : contents.scene.items)
        out << "item " << item.id << " " << static_cast<int>(item.type) << " " << item.name << " " << item.parent << " "
            << item.placed << " " << item.schemaX << " " << item.schemaY << " " << item.points << " " << item.flags
            << "\n";
    for (const auto &[id, file] : contents.scene.objectFiles) out << "file " << id << " " << file << "\n";
    for (const emu::PluginBody &body : contents.bodies)
        out << "body " << body.segment << " " << body.where << " [" << body.text.text << "][" << body.tree << "]\n";
    return out.str();
}
