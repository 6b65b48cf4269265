// Item declarations of text scenes. From LWSC 4 on a declaration carries the
// item's ID; in older files IDs follow from the order of declaration, in the
// same scheme: type in the first hex digit, then the index (for bones: the
// bone's number within its object in the next three digits, the object's
// index in the last four).
#include "scene/scene_items_reader.h"

#include <charconv>
#include <cmath>

namespace emu {

namespace {

// Blanks are tested by hand: find_first_of over a set of two calls memchr
// once per byte, which made it the most of a load's time.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view word(std::string_view &rest) {
    size_t begin = 0;
    while (begin < rest.size() && isBlank(rest[begin])) ++begin;
    size_t end = begin;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    std::string_view result = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return result;
}

std::string_view trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool parseHex(std::string_view text, uint32_t &value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// A finite decimal number, as Layout writes them: digits with an optional
// sign, fraction and exponent. NaN, infinities, hexadecimal and values out of
// the range of a double are refused, so that no conversion later meets them.
bool parseNumber(std::string_view text, double &value) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    const char *end = text.data() + text.size();
    auto [stop, result] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return !text.empty() && result == std::errc() && stop == end && std::isfinite(value);
}

bool isHexWord(std::string_view text) {
    uint32_t ignored = 0;
    return hexItemId(text, ignored);
}

std::string baseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

} // namespace

bool hexItemId(std::string_view word, uint32_t &id) { return word.size() == 8 && parseHex(word, id); }

std::string_view firstWord(std::string_view line, std::string_view *rest) {
    std::string_view remainder = line;
    std::string_view result = word(remainder);
    if (rest != nullptr) *rest = remainder;
    return result;
}

bool SceneItemsReader::isDeclaration(std::string_view keyword) {
    return keyword == "AddNullObject" || keyword == "LoadObjectLayer" || keyword == "LoadObject" ||
           keyword == "AddBone" || keyword == "AddLight" || keyword == "AddCamera";
}

Item &SceneItemsReader::declare(ItemType type, std::string_view idWord) {
    Item item;
    item.type = type;
    uint32_t id = 0;
    uint32_t &counter = counters_[static_cast<int>(type)];
    if (isHexWord(idWord) && parseHex(idWord, id)) {
        item.id = id;
    } else if (type == ItemType::Bone) {
        item.id = 0x40000000u | ((bonesInObject_ & 0xfffu) << 16) | ((objectIndex_ - 1) & 0xffffu);
    } else {
        item.id = (static_cast<uint32_t>(type) << 28) | counter;
    }
    counter += 1;
    if (type == ItemType::Object) {
        objectIndex_ += 1;
        bonesInObject_ = 0;
    } else if (type == ItemType::Bone) {
        bonesInObject_ += 1;
    }
    items_.push_back(item);
    last_ = items_.size() - 1;
    return items_.back();
}

bool SceneItemsReader::line(std::string_view text, std::string &reason) {
    std::string_view rest;
    std::string_view key = firstWord(text, &rest);
    if (key.empty()) return true;
    if (key == "AddNullObject" || key == "LoadObjectLayer") {
        bool layered = key == "LoadObjectLayer";
        if (layered) word(rest);
        std::string_view probe = rest;
        std::string_view first = word(probe);
        bool hasId = isHexWord(first) && !trimmed(probe).empty();
        Item &item = declare(ItemType::Object, hasId ? first : std::string_view{});
        std::string_view name = trimmed(hasId ? probe : rest);
        if (layered) objectFiles_[item.id] = std::string(name);
        item.name = layered ? baseName(name) : std::string(name);
        if (!layered) item.points = 0;
        return true;
    }
    if (key == "LoadObject") {
        Item &item = declare(ItemType::Object, {});
        objectFiles_[item.id] = std::string(trimmed(rest));
        item.name = baseName(trimmed(rest));
        return true;
    }
    if (key == "AddBone" || key == "AddLight" || key == "AddCamera") {
        ItemType type = key == "AddBone" ? ItemType::Bone : key == "AddLight" ? ItemType::Light : ItemType::Camera;
        declare(type, word(rest));
        return true;
    }
    if (last_ == SIZE_MAX) return true;
    Item &item = items_[last_];
    if (key == "BoneName" || key == "LightName" || key == "CameraName") {
        item.name = std::string(trimmed(rest));
    } else if (key == "ParentItem") {
        uint32_t parent = 0;
        if (!parseHex(word(rest), parent)) {
            reason = "ParentItem needs a hexadecimal item ID";
            return false;
        }
        parents_.emplace_back(last_, parent);
    } else if (key == "SchematicPosition") {
        double x = 0, y = 0;
        if (!parseNumber(word(rest), x) || !parseNumber(word(rest), y)) {
            reason = "SchematicPosition needs two numbers";
            return false;
        }
        item.placed = true;
        item.schemaX = x;
        item.schemaY = y;
    } else if (key == "ItemLock") {
        double lock = 0;
        if (!parseNumber(word(rest), lock)) {
            reason = "ItemLock needs a number";
            return false;
        }
        if (lock != 0) item.flags |= 8u;
    } else if (key == "NumPoints") {
        double points = 0;
        if (!parseNumber(word(rest), points) || points < 0 || points > 2147483647.0) {
            reason = "NumPoints needs a count";
            return false;
        }
        item.points = static_cast<int>(points);
    }
    return true;
}

std::vector<Item> SceneItemsReader::finish() {
    for (auto [index, parent] : parents_) items_[index].parent = parent;
    parents_.clear();
    return std::move(items_);
}

} // namespace emu
