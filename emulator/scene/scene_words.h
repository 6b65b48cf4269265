// The words of scene lines: blanks are spaces and tabs, a word runs to the
// next blank, and the first word of a line says what the line is.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace emu {

// Kept in a namespace of their own: other files have helpers of these names.
namespace words {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The index of the first byte of `text` at or after `from` that is not a blank.
inline size_t skipBlanks(std::string_view text, size_t from = 0) {
    while (from < text.size() && isBlank(text[from])) ++from;
    return from;
}

// The index of the first blank of `text` at or after `from`, or its size.
inline size_t skipWord(std::string_view text, size_t from) {
    while (from < text.size() && !isBlank(text[from])) ++from;
    return from;
}

// The next word of `rest`, which is left holding what follows it.
inline std::string_view next(std::string_view &rest) {
    size_t begin = skipBlanks(rest);
    size_t end = skipWord(rest, begin);
    std::string_view word = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return word;
}

} // namespace words

// The first word of a line and the rest after it.
inline std::string_view firstWord(std::string_view line, std::string_view *rest = nullptr) {
    std::string_view remainder = line;
    std::string_view word = words::next(remainder);
    if (rest != nullptr) *rest = remainder;
    return word;
}

// The first words the scene readers act on.
enum class SceneKeyword : uint8_t {
    Other,
    Plugin,
    EndPlugin,
    AddNullObject,
    LoadObjectLayer,
    LoadObject,
    AddBone,
    AddLight,
    AddCamera,
    BoneName,
    LightName,
    CameraName,
    ParentItem,
    SchematicPosition,
    ItemLock,
    NumPoints,
};

// The names of the keywords, in the order above.
inline constexpr std::string_view kSceneKeywords[] = {
    "",         "Plugin",    "EndPlugin", "AddNullObject", "LoadObjectLayer", "LoadObject", "AddBone",
    "AddLight", "AddCamera", "BoneName",  "LightName",     "CameraName",      "ParentItem", "SchematicPosition",
    "ItemLock", "NumPoints",
};
static_assert(std::size(kSceneKeywords) == static_cast<size_t>(SceneKeyword::NumPoints) + 1);

// Whether `text` starts with the word `word`: those bytes, then a blank or
// nothing.
inline bool startsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && text.compare(0, word.size(), word) == 0 &&
           (text.size() == word.size() || words::isBlank(text[word.size()]));
}

// The keyword that `text`, a line from its first word on, starts with. By
// its first byte: most lines of a scene are told apart without reading their
// first word to its end.
inline SceneKeyword leadingKeyword(std::string_view text) {
    using enum SceneKeyword;
    if (text.empty()) return Other;
    auto is = [text](SceneKeyword keyword) { return startsWithWord(text, kSceneKeywords[static_cast<int>(keyword)]); };
    switch (text[0]) {
    case 'A':
        return is(AddNullObject) ? AddNullObject
               : is(AddBone)     ? AddBone
               : is(AddLight)    ? AddLight
               : is(AddCamera)   ? AddCamera
                                 : Other;
    case 'B': return is(BoneName) ? BoneName : Other;
    case 'C': return is(CameraName) ? CameraName : Other;
    case 'E': return is(EndPlugin) ? EndPlugin : Other;
    case 'I': return is(ItemLock) ? ItemLock : Other;
    case 'L':
        return is(LoadObjectLayer) ? LoadObjectLayer : is(LoadObject) ? LoadObject : is(LightName) ? LightName : Other;
    case 'N': return is(NumPoints) ? NumPoints : Other;
    case 'P': return is(ParentItem) ? ParentItem : is(Plugin) ? Plugin : Other;
    case 'S': return is(SchematicPosition) ? SchematicPosition : Other;
    default: return Other;
    }
}

// What follows the keyword of a line that leadingKeyword answered for.
inline std::string_view afterKeyword(std::string_view text, SceneKeyword keyword) {
    return text.substr(kSceneKeywords[static_cast<int>(keyword)].size());
}

// The keyword a word is, if any.
inline SceneKeyword sceneKeyword(std::string_view word) { return leadingKeyword(word); }

// The words that declare an item.
inline bool isDeclarationKeyword(SceneKeyword keyword) {
    return keyword >= SceneKeyword::AddNullObject && keyword <= SceneKeyword::AddCamera;
}

} // namespace emu
