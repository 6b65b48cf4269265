// Follows the plain lines of a scene (everything but Tessarune's bodies):
// which are top-level item lines, which lie inside other plug-ins' blocks or
// { } blocks, where master handler blocks end and the first item is declared.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene_items_reader.h"
#include "scene/scene_lines.h"

namespace emu {

class SceneLineScanner {
  public:
    enum Event { None, MasterBlockEnded, FirstDeclaration };

    // One line without its ending; false with `reason` for a damaged line.
    bool line(std::string_view text, int number, std::string &reason) {
        return line(text, words::skipBlanks(text), number, reason);
    }
    // The same for a caller that has found the line's first word at `at`.
    bool line(std::string_view text, size_t at, int number, std::string &reason) {
        event_ = None;
        if (at == text.size()) return true;
        // Most lines of a scene lie inside blocks and end here.
        char first = text[at];
        if (inPlugin_ ? first != 'E' : braceDepth_ > 0 && first != '{' && first != '}') return true;
        return wordLine(text.substr(at), number, reason);
    }
    // False with `reason` and `line` when a block is still open at the end.
    bool finish(std::string &reason, int &line) const;

    // True between lines that are outside any block: a Tessarune block may
    // start here.
    bool atTopLevel() const { return !inPlugin_ && braceDepth_ == 0; }
    // Whether an item was declared: the first declaration is an event.
    bool declared() const { return declared_; }
    // For a reader that starts in the middle of a scene, at a top-level
    // line, after the first declaration.
    void resumeAfterDeclaration() { declared_ = true; }
    // What the line just fed was.
    Event event() const { return event_; }
    // A master handler block that the caller reads itself.
    void countMasterHandler() { masterHandlers_ += 1; }
    int masterHandlers() const { return masterHandlers_; }

    SceneItemsReader items;

  private:
    // A line that starts with a word (`text` starts at it).
    bool wordLine(std::string_view text, int number, std::string &reason);
    bool braces(std::string_view text, int number, std::string &reason);

    bool inPlugin_ = false;
    bool pluginIsMaster_ = false;
    int pluginLine_ = 0;
    int braceDepth_ = 0;
    int braceLine_ = 0; // where the outermost open { } block began
    bool declared_ = false;
    int masterHandlers_ = 0;
    Event event_ = None;
};

// "Plugin MasterHandler N SERVER": a block whose body the hosted module's
// server owns.
bool isModuleHeader(std::string_view line, std::string_view server);

} // namespace emu
