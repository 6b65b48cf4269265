// Item declarations of text scenes. From LWSC 4 on a declaration carries the
// item's ID; in older files IDs follow from the order of declaration, in the
// same scheme: type in the first hex digit, then the index (for bones: the
// bone's number within its object in the next three digits, the object's
// index in the last four).
#include "scene/scene_items_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "files/page_advice.h"
#include "lwglobsrv.h"

namespace emu {

namespace {

std::string_view trimmed(std::string_view text) {
    size_t begin = words::skipBlanks(text), end = text.size();
    while (end > begin && words::isBlank(text[end - 1])) --end;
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

// "-12.500000" and the like, as Layout writes them, without the general
// parser. Below 10^15, with at most 15 decimals, the digits and the power of
// ten are exact doubles and their quotient is the correctly rounded value:
// the one from_chars gives.
bool plainDecimal(std::string_view text, double &value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    auto take = [&] {
        size_t from = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++count)
            digits = digits * 10 + static_cast<uint64_t>(text[i] - '0');
        return i > from;
    };
    if (!take()) return false;
    if (i < text.size() && text[i] == '.') {
        size_t point = ++i;
        if (!take()) return false;
        decimals = static_cast<int>(i - point);
    }
    if (i != text.size() || count > 15) return false;
    value = static_cast<double>(digits) / kPowers[decimals];
    if (text[0] == '-') value = -value;
    return true;
}

// A finite decimal number, as Layout writes them: digits with an optional
// sign, fraction and exponent. NaN, infinities, hexadecimal and values out of
// the range of a double are refused, so that no conversion later meets them.
bool parseNumber(std::string_view text, double &value) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (plainDecimal(text, value)) return true;
    const char *end = text.data() + text.size();
    auto [stop, result] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return !text.empty() && result == std::errc() && stop == end && std::isfinite(value);
}

std::string baseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

} // namespace

bool hexItemId(std::string_view word, uint32_t &id) { return word.size() == 8 && parseHex(word, id); }

bool SceneItemsReader::isDeclaration(std::string_view keyword) { return isDeclarationKeyword(sceneKeyword(keyword)); }

// Real items take a few hundred bytes each; the guess is held to one per 64
// bytes, so that a file dense with items at first and then not asks for no
// more memory than its size.
void SceneItemsReader::expect(size_t read, size_t remaining) {
    double rate = static_cast<double>(items_.size()) / static_cast<double>(read + 1);
    double more = std::min(rate * static_cast<double>(remaining) * 1.05, static_cast<double>(remaining / 64));
    reserveLarge(items_, items_.size() + std::max<size_t>(1024, static_cast<size_t>(more)));
}

Item &SceneItemsReader::declare(ItemType type, std::string_view idWord) {
    uint32_t id = 0;
    return declare(type, hexItemId(idWord, id) ? &id : nullptr);
}

Item &SceneItemsReader::declare(ItemType type, const uint32_t *id) {
    Item *made = nullptr;
    if (slots_ != nullptr) {
        overflowed_ = overflowed_ || used_ == slotCount_;
        if (overflowed_) spare_ = Item();
        made = overflowed_ ? &spare_ : &slots_[used_++];
        last_ = overflowed_ ? slotCount_ : used_ - 1;
    } else {
        if (items_.size() == items_.capacity()) reserveLarge(items_, std::max<size_t>(1024, 2 * items_.size()));
        made = &items_.emplace_back();
        last_ = items_.size() - 1;
    }
    Item &item = *made;
    item.type = type;
    uint32_t &counter = counters_[static_cast<int>(type)];
    derivedIds_ = derivedIds_ || id == nullptr;
    if (id != nullptr) {
        item.id = *id;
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
    return item;
}

bool SceneItemsReader::line(std::string_view text, std::string &reason) {
    std::string_view rest;
    std::string_view key = firstWord(text, &rest);
    return key.empty() || line(sceneKeyword(key), rest, reason);
}

bool SceneItemsReader::line(SceneKeyword keyword, std::string_view rest, std::string &reason) {
    using enum SceneKeyword;
    switch (keyword) {
    case AddNullObject:
    case LoadObjectLayer: {
        bool layered = keyword == LoadObjectLayer;
        if (layered) words::next(rest);
        // A first word of eight hexadecimal digits is the ID, unless it is
        // all the line holds (then it is the name).
        std::string_view probe = rest;
        uint32_t id = 0;
        bool hasId = hexItemId(words::next(probe), id);
        std::string_view afterId = hasId ? trimmed(probe) : std::string_view{};
        hasId = hasId && !afterId.empty();
        Item &item = declare(ItemType::Object, hasId ? &id : nullptr);
        std::string_view name = hasId ? afterId : trimmed(rest);
        if (layered) objectFiles_[item.id] = std::string(name);
        if (layered)
            item.name = baseName(name);
        else
            item.name.assign(name);
        if (!layered) item.points = 0;
        return true;
    }
    case LoadObject: {
        Item &item = declare(ItemType::Object, nullptr);
        objectFiles_[item.id] = std::string(trimmed(rest));
        item.name = baseName(trimmed(rest));
        return true;
    }
    case AddBone: declare(ItemType::Bone, words::next(rest)); return true;
    case AddLight: declare(ItemType::Light, words::next(rest)); return true;
    case AddCamera: declare(ItemType::Camera, words::next(rest)); return true;
    default: break;
    }
    if (last_ == SIZE_MAX) return true;
    Item &item = itemAt(last_);
    switch (keyword) {
    case BoneName:
    case LightName:
    case CameraName: item.name.assign(trimmed(rest)); return true;
    case ParentItem: {
        uint32_t parent = 0;
        if (!parseHex(words::next(rest), parent)) {
            reason = "ParentItem needs a hexadecimal item ID";
            return false;
        }
        item.parent = parent;
        return true;
    }
    case SchematicPosition: {
        double x = 0, y = 0;
        if (!parseNumber(words::next(rest), x) || !parseNumber(words::next(rest), y)) {
            reason = "SchematicPosition needs two numbers";
            return false;
        }
        item.placed = true;
        item.schemaX = x;
        item.schemaY = y;
        return true;
    }
    case ItemLock: {
        double lock = 0;
        if (!parseNumber(words::next(rest), lock)) {
            reason = "ItemLock needs a number";
            return false;
        }
        if (lock != 0) item.flags |= LWITEMF_LOCKED;
        return true;
    }
    case NumPoints: {
        double points = 0;
        if (!parseNumber(words::next(rest), points) || points < 0 || points > 2147483647.0) {
            reason = "NumPoints needs a count";
            return false;
        }
        item.points = static_cast<int>(points);
        return true;
    }
    default: return true;
    }
}

std::vector<Item> SceneItemsReader::finish() { return std::move(items_); }

} // namespace emu
