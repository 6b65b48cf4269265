// Item declarations of text scenes. From LWSC 4 on a declaration carries the
// item's ID; in older files IDs follow from the order of declaration, in the
// same scheme: type in the first hex digit, then the index (for bones: the
// bone's number within its object in the next three digits, the object's
// index in the last four).
#include "scene_items_reader.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace emu {

namespace {

struct Line {
    std::string_view text;
    int number;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({line, number++});
        start = end + 1;
    }
    return lines;
}

std::string_view word(std::string_view &rest) {
    size_t begin = rest.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(begin);
    size_t end = rest.find_first_of(" \t");
    std::string_view result = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return result;
}

std::string_view trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool parseHex(std::string_view text, uint32_t &value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

bool parseNumber(std::string_view text, double &value) {
    std::string copy(text);
    char *end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end != nullptr && *end == '\0';
}

bool isHexWord(std::string_view text) {
    uint32_t ignored = 0;
    return text.size() == 8 && parseHex(text, ignored);
}

std::string baseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

} // namespace

bool readSceneItems(std::string_view text, const std::string &fileName, Scene &scene, std::string &error) {
    std::vector<Line> lines = splitLines(text);
    auto fail = [&](int line, const std::string &why) {
        error = fileName + ":" + std::to_string(line) + ": " + why;
        return false;
    };
    if (lines.empty() || trimmed(lines[0].text) != "LWSC") return fail(1, "not a Layout scene (first line is not LWSC)");

    Scene result;
    std::map<int, uint32_t> counters; // next index per type for files without IDs
    uint32_t objectIndex = 0, bonesInObject = 0;
    Item *last = nullptr;
    struct Reference { size_t item; uint32_t parent; int line; };
    std::vector<Reference> parents;
    int depth = 0; // inside { } or Plugin ... EndPlugin nothing is an item line

    auto declare = [&](ItemType type, std::string_view idWord) -> Item & {
        Item item;
        item.type = type;
        uint32_t id = 0;
        if (isHexWord(idWord) && parseHex(idWord, id)) {
            item.id = id;
        } else if (type == ItemType::Bone) {
            item.id = 0x40000000u | ((bonesInObject & 0xfffu) << 16) | ((objectIndex - 1) & 0xffffu);
        } else {
            item.id = (static_cast<uint32_t>(type) << 28) | counters[static_cast<int>(type)];
        }
        counters[static_cast<int>(type)] += 1;
        if (type == ItemType::Object) {
            objectIndex += 1;
            bonesInObject = 0;
        } else if (type == ItemType::Bone) {
            bonesInObject += 1;
        }
        result.items.push_back(item);
        return result.items.back();
    };

    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view rest = lines[i].text;
        std::string_view key = word(rest);
        if (key.empty()) continue;
        if (key == "Plugin") {
            depth += 1;
            continue;
        }
        if (key == "EndPlugin") {
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (key[0] == '{' || key[0] == '}') {
            // Nested blocks outside plug-ins (envelopes and the like) hold no items.
            for (char c : lines[i].text) depth += c == '{' ? 1 : c == '}' && depth > 0 ? -1 : 0;
            continue;
        }
        if (depth > 0) continue;
        if (key == "AddNullObject") {
            std::string_view probe = rest;
            std::string_view first = word(probe);
            bool hasId = isHexWord(first) && !trimmed(probe).empty();
            Item &item = declare(ItemType::Object, hasId ? first : std::string_view{});
            item.name = std::string(trimmed(hasId ? probe : rest));
            item.points = 0;
            last = &item;
        } else if (key == "LoadObjectLayer") {
            word(rest); // layer
            std::string_view probe = rest;
            std::string_view first = word(probe);
            bool hasId = isHexWord(first) && !trimmed(probe).empty();
            Item &item = declare(ItemType::Object, hasId ? first : std::string_view{});
            item.name = baseName(trimmed(hasId ? probe : rest));
            last = &item;
        } else if (key == "LoadObject") {
            Item &item = declare(ItemType::Object, {});
            item.name = baseName(trimmed(rest));
            last = &item;
        } else if (key == "AddBone" || key == "AddLight" || key == "AddCamera") {
            ItemType type = key == "AddBone" ? ItemType::Bone : key == "AddLight" ? ItemType::Light : ItemType::Camera;
            last = &declare(type, word(rest));
        } else if (last != nullptr && (key == "BoneName" || key == "LightName" || key == "CameraName")) {
            last->name = std::string(trimmed(rest));
        } else if (last != nullptr && key == "ParentItem") {
            uint32_t parent = 0;
            if (!parseHex(word(rest), parent)) return fail(lines[i].number, "ParentItem needs a hexadecimal item ID");
            parents.push_back({static_cast<size_t>(last - result.items.data()), parent, lines[i].number});
        } else if (last != nullptr && key == "SchematicPosition") {
            double x = 0, y = 0;
            if (!parseNumber(word(rest), x) || !parseNumber(word(rest), y))
                return fail(lines[i].number, "SchematicPosition needs two numbers");
            last->placed = true;
            last->schemaX = x;
            last->schemaY = y;
        } else if (last != nullptr && key == "ItemLock") {
            double lock = 0;
            if (!parseNumber(word(rest), lock)) return fail(lines[i].number, "ItemLock needs a number");
            if (lock != 0) last->flags |= 8u;
        } else if (last != nullptr && key == "NumPoints") {
            double points = 0;
            if (!parseNumber(word(rest), points) || points < 0 || points > 2147483647.0)
                return fail(lines[i].number, "NumPoints needs a count");
            last->points = static_cast<int>(points);
        }
    }
    for (const Reference &reference : parents) result.items[reference.item].parent = reference.parent;
    scene = std::move(result);
    return true;
}

} // namespace emu
