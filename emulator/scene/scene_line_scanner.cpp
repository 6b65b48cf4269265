// The plain lines of a scene. Other plug-ins' bodies are opaque: only their
// "EndPlugin" line is looked for. Outside them, { } blocks (envelopes and
// the like) are counted so that their lines are not taken for item lines.
#include "scene/scene_line_scanner.h"

#include "scene/text_blocks.h"

namespace emu {

bool isModuleHeader(std::string_view line, std::string_view server) {
    constexpr std::string_view kPlugin = "Plugin";
    std::string_view rest = line.substr(words::skipBlanks(line));
    if (!startsWithWord(rest, kPlugin)) return false;
    rest.remove_prefix(kPlugin.size());
    if (firstWord(rest, &rest) != "MasterHandler") return false;
    firstWord(rest, &rest); // the instance's number
    if (firstWord(rest, &rest) != server) return false;
    return firstWord(rest).empty();
}

bool SceneLineScanner::wordLine(std::string_view text, int number, std::string &reason) {
    if (inPlugin_) {
        if (startsWithWord(text, "EndPlugin")) {
            inPlugin_ = false;
            if (pluginIsMaster_) event_ = MasterBlockEnded;
        }
        return true;
    }
    if (text[0] == '{' || text[0] == '}') return braces(text, number, reason);
    SceneKeyword keyword = leadingKeyword(text);
    if (keyword == SceneKeyword::Other) return true;
    std::string_view rest = afterKeyword(text, keyword);
    if (keyword == SceneKeyword::Plugin) {
        inPlugin_ = true;
        pluginLine_ = number;
        pluginIsMaster_ = firstWord(rest) == "MasterHandler";
        if (pluginIsMaster_) masterHandlers_ += 1;
        return true;
    }
    if (keyword == SceneKeyword::EndPlugin) {
        reason = "EndPlugin without a Plugin line";
        return false;
    }
    if (!items.line(keyword, rest, reason)) return false;
    if (!declared_ && isDeclarationKeyword(keyword)) {
        declared_ = true;
        event_ = FirstDeclaration;
    }
    return true;
}

// Braces inside double quotes do not count.
bool SceneLineScanner::braces(std::string_view text, int number, std::string &reason) {
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '{') {
            if (braceDepth_ == 0) braceLine_ = number;
            if (++braceDepth_ > kMaxBlockDepth) {
                reason = "blocks nested more than " + std::to_string(kMaxBlockDepth) + " deep";
                return false;
            }
        } else if (c == '}') {
            if (braceDepth_ == 0) {
                reason = "} without a matching {";
                return false;
            }
            braceDepth_ -= 1;
        }
    }
    return true;
}

bool SceneLineScanner::finish(std::string &reason, int &line) const {
    if (inPlugin_) {
        reason = "Plugin block without EndPlugin";
        line = pluginLine_;
        return false;
    }
    if (braceDepth_ > 0) {
        reason = "{ block not closed before the end of the file";
        line = braceLine_;
        return false;
    }
    return true;
}

} // namespace emu
