// Item edits on the scene's own lines. The plain segments are scanned as the
// reader scanned them, so that the n-th declaration found is the n-th item
// and lines inside other plug-ins' bodies and { } blocks are never taken for
// item lines.
//
// An item's lines run from its declaration to the next declaration, or to the
// first line of what follows the items of its kind: the scene's light and
// render settings after the objects (AmbientColor …), and, after an object's
// bones, the object's own remaining lines (ShadowOptions, its deformers …).
#include "scene/item_edits.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "scene/scene_line_scanner.h"

namespace emu {

namespace {

// Lines that begin the scene's settings after the items of a kind.
constexpr std::string_view kSceneSettings[] = {
    "AmbientColor",           "AmbientIntensity",     "GlobalLightIntensity", "DoubleSidedAreaLights",
    "GlobalMipmapMultiplier", "GlobalEdgeMultiplier", "EnableRadiosity",      "RadiosityType",
    "SolidBackdrop",          "RenderMode",           "ViewConfiguration",    "CurrentObject",
};
// Plug-in classes of the scene as a whole.
constexpr std::string_view kScenePlugins[] = {
    "MasterHandler",      "GlobalIlluminationHandler", "VolumeIntegratorHandler",
    "PixelFilterHandler", "ImageFilterHandler",        "EnvironmentHandler",
    "VolumetricHandler",  "FrameBufferHandler",        "AnimSaverHandler",
};
// An object's lines that Layout writes after its bones.
constexpr std::string_view kObjectTrailer[] = {
    "ShadowOptions", "UseObjGI",       "PolygonEdgeFlags", "NodeEdges",    "ObjectDissolve", "DistanceDissolve",
    "UnseenByRays",  "UnseenByCamera", "UnaffectedByFog",  "ExcludeLight", "MatteObject",
};
constexpr std::string_view kObjectPlugins[] = {
    "MeshDeformerHandler", "MeshModifierHandler",   "DisplacementHandler",
    "CustomObjHandler",    "ObjReplacementHandler", "PrimitiveHandler",
};
// Layout's item references by ID, which follow a renumbering.
constexpr std::string_view kIdReferences[] = {"ParentItem", "TargetItem", "GoalItem"};
// Older files' references by an object's index, which the emulator leaves alone.
constexpr std::string_view kIndexReferences[] = {"ParentObject", "TargetObject", "GoalObject"};

template <size_t N> bool among(const std::string_view (&words)[N], std::string_view word) {
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

bool isLineBlank(char c) { return c == ' ' || c == '\t'; }

size_t pastBlanks(std::string_view text, size_t at) {
    while (at < text.size() && isLineBlank(text[at])) ++at;
    return at;
}

size_t pastWord(std::string_view text, size_t at) {
    while (at < text.size() && !isLineBlank(text[at])) ++at;
    return at;
}

bool decimalValue(std::string_view word, uint32_t &value) {
    if (word.empty() || word.size() > 10) return false;
    uint64_t number = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xffffffffu) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

bool hasLowerHex(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'f'; });
}

std::string hexWord(uint32_t id, bool lower) {
    char digits[9];
    std::snprintf(digits, sizeof digits, lower ? "%08x" : "%08X", id);
    return digits;
}

struct Place {
    size_t segment = 0;
    size_t offset = 0;
    bool operator<(const Place &other) const {
        return segment != other.segment ? segment < other.segment : offset < other.offset;
    }
};

struct FileLine {
    Place at;
    size_t length = 0; // the text, without its ending
    size_t full = 0;   // with it
    std::string_view text;
    std::string_view eol;
};

// What kind of line ends the lines of an item.
enum class Boundary { Declaration, Bone, SceneSettings, ObjectTrailer, SegmentEnd };

struct BoundaryAt {
    Place at;
    Boundary kind;
};

struct DeclaredItem {
    FileLine declaration;
    size_t idOffset = 0, idLength = 0;          // the ID word in the declaration; length 0: none
    size_t nameOffset = std::string_view::npos; // a null's name in its declaration
    std::optional<FileLine> nameLine, parentLine;
    size_t boundary = 0; // index of its own declaration's boundary entry
};

struct ReferenceLine {
    FileLine line;
    size_t wordOffset = 0; // the ID word
    uint32_t id = 0;
    int item = -1; // the declaration it follows
};

struct ForeignLine {
    FileLine line;
    std::string holder;
};

// The scene's lines as the edits need them.
struct SceneLines {
    std::vector<DeclaredItem> items;
    std::vector<BoundaryAt> boundaries; // in file order
    std::vector<ReferenceLine> references;
    std::vector<ForeignLine> foreign; // other plug-ins' body lines and index references
    int version = 0;                  // the number under "LWSC"
    bool lowerReferences = false;     // ParentItem lines in lowercase hexadecimal
};

FileLine fileLine(size_t segment, const SceneLine &line) {
    std::string_view eol = line.full.substr(line.text.size());
    return {{segment, line.offset}, line.text.size(), line.full.size(), line.text, eol};
}

SceneLines scanLines(const SceneFileLayout &layout) {
    SceneLines found;
    SceneLineScanner scanner;
    std::string ignored, plugin;
    bool inPlugin = false;
    int lineNumber = 0;
    for (size_t s = 0; s < layout.segments.size(); ++s) {
        const SceneSegment &segment = layout.segments[s];
        if (segment.isBlock()) continue;
        forEachLine(segment.text, 1, [&](const SceneLine &line) {
            ++lineNumber;
            bool top = scanner.atTopLevel();
            std::string_view rest;
            std::string_view key = firstWord(line.text, &rest);
            scanner.line(line.text, line.number, ignored);
            if (lineNumber == 2 && s == 0) {
                uint32_t version = 0;
                if (decimalValue(key, version) && version < 1000) found.version = static_cast<int>(version);
            }
            if (inPlugin) {
                if (key == "EndPlugin")
                    inPlugin = false;
                else
                    found.foreign.push_back({fileLine(s, line), plugin});
                return true;
            }
            if (!top || key.empty()) return true;
            FileLine here = fileLine(s, line);
            if (key == "Plugin") {
                std::string_view kind = firstWord(rest, &rest);
                firstWord(rest, &rest);
                plugin = std::string(firstWord(rest));
                inPlugin = true;
                if (among(kScenePlugins, kind))
                    found.boundaries.push_back({here.at, Boundary::SceneSettings});
                else if (among(kObjectPlugins, kind))
                    found.boundaries.push_back({here.at, Boundary::ObjectTrailer});
                return true;
            }
            if (key[0] == '{' || key[0] == '}') return true;
            if (SceneItemsReader::isDeclaration(key)) {
                DeclaredItem item;
                item.declaration = here;
                item.boundary = found.boundaries.size();
                found.boundaries.push_back({here.at, key == "AddBone" ? Boundary::Bone : Boundary::Declaration});
                size_t at = pastBlanks(line.text, key.size());
                if (key == "LoadObjectLayer") at = pastBlanks(line.text, pastWord(line.text, at));
                size_t end = pastWord(line.text, at);
                uint32_t id = 0;
                bool idWord = key != "LoadObject" && hexItemId(line.text.substr(at, end - at), id);
                bool named = key == "AddNullObject" || key == "LoadObjectLayer";
                // A null's or object's first word is its ID only when a name follows.
                if (idWord && (!named || pastBlanks(line.text, end) < line.text.size())) {
                    item.idOffset = at;
                    item.idLength = end - at;
                    at = pastBlanks(line.text, end);
                }
                if (key == "AddNullObject") item.nameOffset = at;
                found.items.push_back(item);
                return true;
            }
            if (among(kSceneSettings, key))
                found.boundaries.push_back({here.at, Boundary::SceneSettings});
            else if (among(kObjectTrailer, key))
                found.boundaries.push_back({here.at, Boundary::ObjectTrailer});
            if (found.items.empty()) return true;
            DeclaredItem &last = found.items.back();
            if (key == "BoneName" || key == "LightName" || key == "CameraName") last.nameLine = here;
            if (among(kIdReferences, key)) {
                size_t at = pastBlanks(line.text, key.size());
                size_t end = pastWord(line.text, at);
                uint32_t id = 0;
                if (hexItemId(line.text.substr(at, end - at), id)) {
                    found.references.push_back({here, at, id, static_cast<int>(found.items.size()) - 1});
                    if (key == "ParentItem") {
                        last.parentLine = here;
                        found.lowerReferences = found.lowerReferences || hasLowerHex(line.text.substr(at, end - at));
                    }
                }
            } else if (among(kIndexReferences, key)) {
                found.foreign.push_back({here, std::string(key)});
            }
            return true;
        });
        found.boundaries.push_back({{s, segment.text.size()}, Boundary::SegmentEnd});
    }
    return found;
}

// Where the lines of declaration `index` end: at the first boundary after it
// that `stops` takes.
template <typename Stops> Place linesEnd(const SceneLines &lines, size_t index, Stops stops) {
    for (size_t b = lines.items[index].boundary + 1; b < lines.boundaries.size(); ++b)
        if (stops(lines.boundaries[b].kind)) return lines.boundaries[b].at;
    return lines.boundaries.back().at;
}

bool endsOwnLines(ItemType type, Boundary kind) {
    switch (kind) {
    case Boundary::Declaration:
    case Boundary::Bone:
    case Boundary::SceneSettings:
    case Boundary::SegmentEnd: return true;
    case Boundary::ObjectTrailer: return type == ItemType::Bone;
    }
    return true;
}

// An object's lines with those of its bones.
Place objectEnd(const SceneLines &lines, size_t index) {
    return linesEnd(lines, index,
                    [](Boundary kind) { return kind != Boundary::Bone && kind != Boundary::ObjectTrailer; });
}

Place itemEnd(const SceneLines &lines, size_t index, ItemType type) {
    if (type == ItemType::Object) return objectEnd(lines, index);
    return linesEnd(lines, index, [type](Boundary kind) { return endsOwnLines(type, kind); });
}

struct LineEdit {
    Place at;
    size_t length; // bytes replaced; 0 inserts
    std::string text;
};

// Back to front, so that earlier offsets stay true; the insertion point of
// new blocks moves with the text before it.
void applyEdits(SceneFileLayout &layout, std::vector<LineEdit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const LineEdit &a, const LineEdit &b) { return b.at < a.at; });
    for (const LineEdit &edit : edits) {
        layout.segments[edit.at.segment].text.replace(edit.at.offset, edit.length, edit.text);
        if (edit.at.segment != layout.insertSegment) continue;
        if (layout.insertOffset >= edit.at.offset + edit.length &&
            (edit.length > 0 || layout.insertOffset > edit.at.offset))
            layout.insertOffset = layout.insertOffset + edit.text.size() - edit.length;
        else if (layout.insertOffset > edit.at.offset)
            layout.insertOffset = edit.at.offset;
    }
}

// The scanned lines, checked to describe the scene's items.
bool linesOf(const Scene &scene, SceneLines &lines, std::string &error) {
    lines = scanLines(scene.file);
    if (scene.file.segments.empty() || lines.items.size() == scene.items.size()) return true;
    error = "the scene's lines and its items are out of step (" + std::to_string(lines.items.size()) +
            " declarations, " + std::to_string(scene.items.size()) + " items)";
    return false;
}

std::string eolOf(const FileLine &line, const SceneFileLayout &layout) {
    return line.eol.empty() ? layout.eol : std::string(line.eol);
}

// Text inserted right after a line: a line end first when it had none.
LineEdit insertAfter(const FileLine &line, const SceneFileLayout &layout, const std::string &lineText) {
    std::string eol = eolOf(line, layout);
    return {{line.at.segment, line.at.offset + line.full}, 0, (line.eol.empty() ? eol : "") + lineText + eol};
}

// Where an item of the scene stands, by ID.
std::unordered_map<uint32_t, size_t> indexById(const Scene &scene) {
    std::unordered_map<uint32_t, size_t> index;
    for (size_t i = 0; i < scene.items.size(); ++i) index.emplace(scene.items[i].id, i);
    return index;
}

// The object each bone belongs to (the last object declared before it); -1
// for other items and for bones before any object.
std::vector<long> bonesObjects(const Scene &scene) {
    std::vector<long> owner(scene.items.size(), -1);
    long object = -1;
    for (size_t i = 0; i < scene.items.size(); ++i) {
        if (scene.items[i].type == ItemType::Object)
            object = static_cast<long>(i);
        else if (scene.items[i].type == ItemType::Bone)
            owner[i] = object;
    }
    return owner;
}

} // namespace

uint32_t layoutItemId(ItemType type, uint32_t index, uint32_t objectIndex) {
    if (type == ItemType::Bone) return 0x40000000u | ((index & 0xfffu) << 16) | (objectIndex & 0xffffu);
    return (static_cast<uint32_t>(type) << 28) | (index & 0x0fffffffu);
}

bool validItemName(const std::string &name, std::string &error) {
    if (name.empty() || name.size() > 259) {
        error = "a name holds 1 to 259 bytes";
        return false;
    }
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        error = "a name cannot hold control characters";
        return false;
    }
    if (isLineBlank(name.front()) || isLineBlank(name.back())) {
        error = "a name cannot begin or end with a blank";
        return false;
    }
    return true;
}

bool addNullObject(Scene &scene, const std::string &name, uint32_t parent, uint32_t &added, std::string &error) {
    if (!validItemName(name, error)) return false;
    uint32_t ignored = 0;
    if (hexItemId(std::string_view(name).substr(0, name.find_first_of(" \t")), ignored) &&
        name.find_first_of(" \t") != std::string::npos) {
        error = "a null's name cannot begin with a word of eight hexadecimal digits";
        return false;
    }
    if (parent != 0 && scene.find(parent) == nullptr) {
        error = "no item has the ID " + hexWord(parent, false);
        return false;
    }
    SceneLines lines;
    if (!linesOf(scene, lines, error)) return false;
    uint32_t objects = 0;
    long lastObject = -1;
    size_t after = 0; // the new item's place in `items`
    for (size_t i = 0; i < scene.items.size(); ++i) {
        ItemType type = scene.items[i].type;
        if (type == ItemType::Object) {
            ++objects;
            lastObject = static_cast<long>(i);
        }
        if (type == ItemType::Object || (type == ItemType::Bone && lastObject >= 0)) after = i + 1;
    }
    added = layoutItemId(ItemType::Object, objects);
    if (scene.find(added) != nullptr) {
        error = "the scene's object IDs do not follow Layout's numbering: " + hexWord(added, false) + " is taken";
        return false;
    }
    if (!scene.file.segments.empty()) {
        SceneFileLayout &layout = scene.file;
        bool withId = lastObject >= 0 ? lines.items[static_cast<size_t>(lastObject)].idLength > 0 : lines.version >= 4;
        bool lower =
            lastObject >= 0 && hasLowerHex(lines.items[static_cast<size_t>(lastObject)].declaration.text.substr(
                                   lines.items[static_cast<size_t>(lastObject)].idOffset,
                                   lines.items[static_cast<size_t>(lastObject)].idLength));
        Place at;
        if (lastObject >= 0)
            at = objectEnd(lines, static_cast<size_t>(lastObject));
        else if (!lines.items.empty())
            at = lines.items.front().declaration.at;
        else
            at = lines.boundaries.back().at;
        std::string_view text = layout.segments[at.segment].text;
        std::string before = at.offset > 0 && text[at.offset - 1] != '\n' ? layout.eol : "";
        std::string section =
            before + "AddNullObject " + (withId ? hexWord(added, lower) + " " : "") + name + layout.eol;
        if (parent != 0) section += "ParentItem " + hexWord(parent, lines.lowerReferences) + layout.eol;
        applyEdits(layout, {{at, 0, section + layout.eol}});
    }
    Item item;
    item.id = added;
    item.type = ItemType::Object;
    item.name = name;
    item.parent = parent;
    item.points = 0;
    scene.items.insert(scene.items.begin() + static_cast<std::ptrdiff_t>(after), item);
    scene.reindex();
    return true;
}

bool renameItem(Scene &scene, uint32_t id, const std::string &name, std::string &error) {
    if (!validItemName(name, error)) return false;
    Item *item = scene.find(id);
    if (item == nullptr) {
        error = "no item has the ID " + hexWord(id, false);
        return false;
    }
    auto fromFile = [&] {
        error = "\"" + item->name + "\" is loaded from a file and takes its name from it";
        return false;
    };
    if (item->type == ItemType::Object && scene.objectFiles.count(id) != 0) return fromFile();
    if (item->type == ItemType::Object) {
        uint32_t ignored = 0;
        size_t blank = name.find_first_of(" \t");
        if (blank != std::string::npos && hexItemId(std::string_view(name).substr(0, blank), ignored)) {
            error = "a null's name cannot begin with a word of eight hexadecimal digits";
            return false;
        }
    }
    SceneLines lines;
    if (!linesOf(scene, lines, error)) return false;
    if (!scene.file.segments.empty()) {
        const DeclaredItem &declared = lines.items[scene.indexOf(*item)];
        std::vector<LineEdit> edits;
        if (item->type == ItemType::Object && declared.nameOffset == std::string_view::npos) return fromFile();
        if (item->type == ItemType::Object) {
            const FileLine &line = declared.declaration;
            edits.push_back(
                {{line.at.segment, line.at.offset + declared.nameOffset}, line.length - declared.nameOffset, name});
        } else if (declared.nameLine) {
            const FileLine &line = *declared.nameLine;
            size_t at = pastBlanks(line.text, pastWord(line.text, 0));
            edits.push_back({{line.at.segment, line.at.offset + at}, line.length - at, name});
        } else {
            const char *keyword = item->type == ItemType::Bone    ? "BoneName "
                                  : item->type == ItemType::Light ? "LightName "
                                                                  : "CameraName ";
            edits.push_back(insertAfter(declared.declaration, scene.file, keyword + name));
        }
        applyEdits(scene.file, edits);
    }
    item->name = name;
    return true;
}

bool parentItem(Scene &scene, uint32_t id, uint32_t parent, std::string &error) {
    std::unordered_map<uint32_t, size_t> index = indexById(scene);
    auto child = index.find(id);
    if (child == index.end() || (parent != 0 && index.count(parent) == 0)) {
        error = "no item has the ID " + hexWord(child == index.end() ? id : parent, false);
        return false;
    }
    std::vector<long> owner = bonesObjects(scene);
    const Item &item = scene.items[child->second];
    if (item.type == ItemType::Bone && parent != 0) {
        size_t at = index[parent];
        long object = owner[child->second];
        bool ownObject = static_cast<long>(at) == object;
        bool ownBone = scene.items[at].type == ItemType::Bone && owner[at] == object;
        if (!ownObject && !ownBone) {
            error = "a bone's parent is its object or another bone of it";
            return false;
        }
    }
    // The chain above the new parent must not reach the item; a bone without
    // a parent hangs under its object.
    uint32_t above = parent;
    for (size_t steps = 0; above != 0 && steps <= scene.items.size(); ++steps) {
        if (above == id) {
            error = "\"" + item.name + "\" cannot be parented to itself or to an item under it";
            return false;
        }
        size_t at = index[above];
        const Item &up = scene.items[at];
        above = up.parent != 0                                ? up.parent
                : up.type == ItemType::Bone && owner[at] >= 0 ? scene.items[static_cast<size_t>(owner[at])].id
                                                              : 0;
    }
    SceneLines lines;
    if (!linesOf(scene, lines, error)) return false;
    if (!scene.file.segments.empty()) {
        const DeclaredItem &declared = lines.items[child->second];
        std::vector<LineEdit> edits;
        if (declared.parentLine) {
            const FileLine &line = *declared.parentLine;
            if (parent == 0) {
                edits.push_back({line.at, line.full, ""});
            } else {
                size_t at = pastBlanks(line.text, pastWord(line.text, 0));
                bool lower = hasLowerHex(line.text.substr(at, 8));
                edits.push_back({{line.at.segment, line.at.offset + at}, 8, hexWord(parent, lower)});
            }
        } else if (parent != 0) {
            const FileLine &after = declared.nameLine ? *declared.nameLine : declared.declaration;
            edits.push_back(insertAfter(after, scene.file, "ParentItem " + hexWord(parent, lines.lowerReferences)));
        }
        applyEdits(scene.file, edits);
    }
    scene.items[child->second].parent = parent;
    return true;
}

bool deleteItems(Scene &scene, const std::vector<uint32_t> &ids, std::vector<IdChange> &changes,
                 ForeignReference &refusal, std::string &error) {
    changes.clear();
    refusal = {};
    std::unordered_map<uint32_t, size_t> index = indexById(scene);
    std::vector<bool> doomed(scene.items.size(), false);
    for (uint32_t id : ids) {
        auto found = index.find(id);
        if (found == index.end()) {
            error = "no item has the ID " + hexWord(id, false);
            return false;
        }
        if (scene.items[found->second].type == ItemType::Camera) {
            error = "\"" + scene.items[found->second].name + "\" is a camera; the emulator does not delete cameras";
            return false;
        }
        doomed[found->second] = true;
    }
    std::vector<long> owner = bonesObjects(scene);
    for (size_t i = 0; i < scene.items.size(); ++i)
        if (owner[i] >= 0 && doomed[static_cast<size_t>(owner[i])]) doomed[i] = true;

    // Layout's numbers for what is left, for the kinds a deletion touched.
    bool touched[5] = {};
    for (size_t i = 0; i < scene.items.size(); ++i)
        if (doomed[i]) touched[static_cast<int>(scene.items[i].type) % 5] = true;
    if (touched[static_cast<int>(ItemType::Object)]) touched[static_cast<int>(ItemType::Bone)] = true;
    std::unordered_map<uint32_t, uint32_t> renumbered; // old ID: new ID, 0 for gone
    uint32_t counters[5] = {};
    uint32_t object = 0xffffffffu, bones = 0;
    for (size_t i = 0; i < scene.items.size(); ++i) {
        const Item &item = scene.items[i];
        int kind = static_cast<int>(item.type) % 5;
        uint32_t next = item.id;
        if (doomed[i]) {
            next = 0;
        } else if (item.type == ItemType::Object) {
            object = counters[kind]++;
            bones = 0;
            next = layoutItemId(item.type, object);
        } else if (item.type == ItemType::Bone) {
            next = layoutItemId(item.type, bones++, object);
        } else {
            next = layoutItemId(item.type, counters[kind]++);
        }
        if (!touched[kind]) next = doomed[i] ? 0 : item.id;
        if (next != item.id) {
            renumbered.emplace(item.id, next);
            changes.push_back({item.id, next});
        }
    }

    SceneLines lines;
    if (!linesOf(scene, lines, error)) return false;
    std::vector<LineEdit> edits;
    if (!scene.file.segments.empty()) {
        std::vector<std::pair<Place, Place>> gone; // the deleted items' lines
        for (size_t i = 0; i < scene.items.size(); ++i) {
            if (!doomed[i] || (owner[i] >= 0 && doomed[static_cast<size_t>(owner[i])])) continue;
            Place end = itemEnd(lines, i, scene.items[i].type);
            gone.push_back({lines.items[i].declaration.at, end});
        }
        auto within = [&gone](const Place &at) {
            return std::any_of(gone.begin(), gone.end(),
                               [&at](const auto &span) { return !(at < span.first) && at < span.second; });
        };
        // The lowest object index a deletion moves: index references from it on change.
        uint32_t firstMovedObject = 0xffffffffu, objects = 0;
        for (size_t i = 0; i < scene.items.size(); ++i) {
            if (scene.items[i].type != ItemType::Object) continue;
            if (doomed[i]) firstMovedObject = std::min(firstMovedObject, objects);
            ++objects;
        }
        for (const ForeignLine &foreign : lines.foreign) {
            if (within(foreign.line.at)) continue;
            bool byIndex = among(kIndexReferences, foreign.holder);
            std::string_view text = foreign.line.text;
            for (size_t at = 0; at < text.size();) {
                auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
                while (at < text.size() && !wordChar(text[at])) ++at;
                size_t end = at;
                while (end < text.size() && wordChar(text[end])) ++end;
                std::string_view word = text.substr(at, end - at);
                at = end;
                uint32_t value = 0;
                bool held = false;
                if (byIndex) {
                    held = decimalValue(word, value) && value >= firstMovedObject;
                    if (held) value = layoutItemId(ItemType::Object, value);
                } else {
                    held = (hexItemId(word, value) && renumbered.count(value) != 0) ||
                           (decimalValue(word, value) && renumbered.count(value) != 0);
                }
                if (!held) continue;
                refusal = {foreign.holder, foreign.line.at.segment, foreign.line.at.offset, std::string(text), value};
                error = byIndex ? "the line \"" + std::string(text) +
                                      "\" names an object by its index, which the deletion would change"
                                : "the " + foreign.holder + " block holds the ID " + hexWord(value, false) +
                                      ", which the deletion would change, and the emulator cannot rewrite it";
                changes.clear();
                return false;
            }
        }
        for (const auto &span : gone) {
            size_t length = span.second.offset - span.first.offset;
            edits.push_back({span.first, length, ""});
        }
        for (size_t i = 0; i < scene.items.size(); ++i) {
            const DeclaredItem &declared = lines.items[i];
            auto change = renumbered.find(scene.items[i].id);
            if (doomed[i] || declared.idLength == 0 || change == renumbered.end()) continue;
            std::string_view word = declared.declaration.text.substr(declared.idOffset, declared.idLength);
            edits.push_back({{declared.declaration.at.segment, declared.declaration.at.offset + declared.idOffset},
                             declared.idLength,
                             hexWord(change->second, hasLowerHex(word))});
        }
        for (const ReferenceLine &reference : lines.references) {
            auto change = renumbered.find(reference.id);
            if (change == renumbered.end() || within(reference.line.at)) continue;
            if (change->second == 0) {
                edits.push_back({reference.line.at, reference.line.full, ""});
            } else {
                std::string_view word = reference.line.text.substr(reference.wordOffset, 8);
                edits.push_back({{reference.line.at.segment, reference.line.at.offset + reference.wordOffset},
                                 8,
                                 hexWord(change->second, hasLowerHex(word))});
            }
        }
    }
    applyEdits(scene.file, std::move(edits));

    auto mapped = [&renumbered](uint32_t id) {
        auto change = renumbered.find(id);
        return change == renumbered.end() ? id : change->second;
    };
    std::vector<Item> kept;
    kept.reserve(scene.items.size());
    for (size_t i = 0; i < scene.items.size(); ++i) {
        if (doomed[i]) continue;
        Item item = scene.items[i];
        item.id = mapped(item.id);
        item.parent = item.parent != 0 ? mapped(item.parent) : 0;
        kept.push_back(std::move(item));
    }
    scene.items = std::move(kept);
    std::map<uint32_t, std::string> files;
    for (auto &[id, file] : scene.objectFiles)
        if (mapped(id) != 0) files.emplace(mapped(id), std::move(file));
    scene.objectFiles = std::move(files);
    std::vector<uint32_t> selection;
    for (uint32_t id : scene.selection)
        if (mapped(id) != 0) selection.push_back(mapped(id));
    scene.selection = std::move(selection);
    std::set<uint32_t> moved;
    for (uint32_t id : scene.moved)
        if (mapped(id) != 0) moved.insert(mapped(id));
    scene.moved = std::move(moved);
    scene.reindex();
    return true;
}

} // namespace emu
