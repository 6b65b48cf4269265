// Follows the plain lines of a scene (everything but Tessarune's bodies):
// which are top-level item lines, which lie inside other plug-ins' blocks or
// { } blocks, where master handler blocks end and the first item is declared.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene_items_reader.h"

namespace emu {

class SceneLineScanner {
  public:
    enum Event { None, MasterBlockEnded, FirstDeclaration };

    // One line without its ending; false with `reason` for a damaged line.
    bool line(std::string_view text, int number, std::string &reason);
    // False with `reason` and `line` when a block is still open at the end.
    bool finish(std::string &reason, int &line) const;

    // True between lines that are outside any block: a Tessarune block may
    // start here.
    bool atTopLevel() const { return !inPlugin_ && braceDepth_ == 0; }
    // What the line just fed was.
    Event event() const { return event_; }
    // A master handler block that the caller reads itself.
    void countMasterHandler() { masterHandlers_ += 1; }
    int masterHandlers() const { return masterHandlers_; }

    SceneItemsReader items;

  private:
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

// A scene file split into lines: each with its text, its ending, its number
// and its offset.
struct SceneLine {
    std::string_view text; // without the line ending
    std::string_view full; // with it
    size_t offset;
    int number;
};

// Calls `visit(line)` for every line of `bytes`, numbering from `firstNumber`;
// stops when it answers false and then answers false itself.
template <typename Visit> bool forEachLine(std::string_view bytes, int firstNumber, Visit visit) {
    size_t start = 0;
    int number = firstNumber;
    while (start < bytes.size()) {
        size_t newline = bytes.find('\n', start);
        size_t next = newline == std::string_view::npos ? bytes.size() : newline + 1;
        size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        if (end > start && bytes[end - 1] == '\r') end -= 1;
        if (!visit(SceneLine{bytes.substr(start, end - start), bytes.substr(start, next - start), start, number++}))
            return false;
        start = next;
    }
    return true;
}

} // namespace emu
