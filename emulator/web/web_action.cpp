// The action decoder. Each action type has a table row naming its fields;
// a field's setter checks its JSON type and range and stores it. Anything
// the table does not name is refused, so a typo in the page is a 400, not a
// silently ignored value.
#include "web/web_action.h"

#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace emu {

namespace {

using json = nlohmann::json;

// Valid actions nest three deep (object, list of moves, move); deeper bodies
// are refused before they are parsed.
constexpr int kMaxDepth = 8;
// Counted in bytes, not characters, and checked in readText, so it also bounds the words and IDs
// that are read through there. A text of exactly 65536 bytes still passes.
constexpr size_t kMaxText = 64 * 1024;
constexpr size_t kMaxList = 100000;

using Setter = bool (*)(const char *field, const json &value, WebAction &action, std::string &reason);

// One field an action may carry. `name` is both the JSON key and the name quoted in refusals.
// `required` is looked at only after every field present has been stored by its `set`.
struct FieldRule {
    const char *name;
    bool required;
    Setter set;
};

// One action: the word in the body's "type", the enumerator it becomes, and the fields it may
// carry. An empty `fields` means that "type" is the only key accepted.
struct ActionRule {
    const char *type;
    ActionType action;
    std::vector<FieldRule> fields;
};

// Returns false so that a check can record its reason and leave in one return statement. setMoves
// also relies on this to use it as the last arm of a conditional.
bool fail(std::string &reason, std::string text) {
    reason = std::move(text);
    return false;
}

bool outOfRange(const char *field, std::string &reason) {
    return fail(reason, std::string("\"") + field + "\" is out of range");
}

// Reads an integer in low..high, both ends included, and writes `out` only on success. `high` must
// not be negative, because the unsigned branch casts it. A number written as 1.0 is a float to the
// JSON library and is refused.
bool readInt(const char *field, const json &value, int low, int high, int &out, std::string &reason) {
    if (value.is_number_float()) return fail(reason, std::string("\"") + field + "\" must be an integer");
    // The parser stores non-negative integers as unsigned and negative ones as signed, hence two
    // branches. Comparing at full width before the cast to int keeps a value such as 4294967297
    // from wrapping round to 1.
    if (value.is_number_unsigned()) {
        unsigned long long number = value.get<unsigned long long>();
        // The `low > 0` guard matters for ranges that start below zero: cast to unsigned, a low of
        // -5 would become a huge number and every value would be refused. An unsigned value is at
        // least 0 anyway, so such a low needs no test.
        if (number > static_cast<unsigned long long>(high) ||
            (low > 0 && number < static_cast<unsigned long long>(low)))
            return outOfRange(field, reason);
        out = static_cast<int>(number);
        return true;
    }
    // is_number_integer() is true for unsigned values too, but those have already returned, so
    // what passes here is signed. Strings, booleans and null stop at this line.
    if (!value.is_number_integer()) return fail(reason, std::string("\"") + field + "\" must be an integer");
    long long number = value.get<long long>();
    if (number < low || number > high) return outOfRange(field, reason);
    out = static_cast<int>(number);
    return true;
}

bool readPointer(const char *field, const json &value, int &out, std::string &reason) {
    return readInt(field, value, -kMaxPointerCoordinate, kMaxPointerCoordinate, out, reason);
}

bool readText(const char *field, const json &value, std::string &out, std::string &reason) {
    if (!value.is_string()) return fail(reason, std::string("\"") + field + "\" must be a string");
    const std::string &text = value.get_ref<const std::string &>();
    if (text.find('\0') != std::string::npos) return fail(reason, std::string("\"") + field + "\" holds a NUL");
    if (text.size() > kMaxText) return fail(reason, std::string("\"") + field + "\" is too long");
    out = text;
    return true;
}

// Matches the text exactly, case included, and gives the word's place in `words`. Callers turn
// that place into an enumerator, so the order of their lists carries meaning. On a mismatch
// `index` keeps its value and the reason lists the words, as in "down, move, up".
bool readWord(const char *field, const json &value, std::initializer_list<const char *> words, int &index,
              std::string &reason) {
    std::string text;
    if (!readText(field, value, text, reason)) return false;
    int i = 0;
    for (const char *word : words) {
        if (text == word) {
            index = i;
            return true;
        }
        ++i;
    }
    std::string allowed;
    for (const char *word : words) allowed += (allowed.empty() ? "" : ", ") + std::string(word);
    return fail(reason, std::string("\"") + field + "\" must be one of " + allowed);
}

// Parses one item ID by hand, taking either letter case and no prefix or sign. Leading zeros may
// be left out: "1F" gives 1 * 16 + 15 = 31, the same as "0000001F".
bool readId(const char *field, const json &value, uint32_t &out, std::string &reason) {
    std::string text;
    if (!readText(field, value, text, reason)) return false;
    // Eight digits of four bits fill a uint32_t exactly, so the multiplication below cannot
    // overflow.
    if (text.empty() || text.size() > 8)
        return fail(reason, std::string("\"") + field + "\" must hold item IDs of 1 to 8 hexadecimal digits");
    uint32_t id = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return fail(reason, std::string("\"") + field + "\" must hold hexadecimal item IDs");
        id = id * 16 + static_cast<uint32_t>(digit);
    }
    out = id;
    return true;
}

// Integers are accepted as well as fractions, and both limits are included. `out` is written only
// once the value has passed.
bool readCoordinate(const char *field, const json &value, double &out, std::string &reason) {
    if (!value.is_number()) return fail(reason, std::string("\"") + field + "\" must be a number");
    double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > kMaxCoordinate)
        return fail(reason, std::string("\"") + field + "\" is out of range");
    out = number;
    return true;
}

// Checks the list as a whole, before a caller walks it, so an overlong list is refused without
// reading its elements. An empty list passes.
bool checkList(const char *field, const json &value, std::string &reason) {
    if (!value.is_array()) return fail(reason, std::string("\"") + field + "\" must be a list");
    if (value.size() > kMaxList) return fail(reason, std::string("\"") + field + "\" is too long");
    return true;
}

bool setPointer(const char *f, const json &v, WebAction &a, std::string &r) {
    int index = 0;
    if (!readWord(f, v, {"down", "move", "up"}, index, r)) return false;
    // The cast needs the words above to stand in the order of PointerAction's values.
    a.pointer = static_cast<PointerAction>(index);
    return true;
}

bool setKeyAction(const char *f, const json &v, WebAction &a, std::string &r) {
    int index = 0;
    if (!readWord(f, v, {"down", "up"}, index, r)) return false;
    // Key actions share the `pointer` field with the mouse. This list has no "move", so "up" has
    // index 1 here but 2 in setPointer, and casting the index would give the wrong enumerator.
    a.pointer = index == 0 ? PointerAction::Down : PointerAction::Up;
    return true;
}

bool setKey(const char *f, const json &v, WebAction &a, std::string &r) {
    int index = 0;
    if (!readWord(f, v, {"ctrl", "alt", "shift"}, index, r)) return false;
    // As in setPointer, the word order has to follow the values of Modifier.
    a.key = static_cast<Modifier>(index);
    return true;
}

bool setX(const char *f, const json &v, WebAction &a, std::string &r) { return readPointer(f, v, a.x, r); }
bool setY(const char *f, const json &v, WebAction &a, std::string &r) { return readPointer(f, v, a.y, r); }
bool setButtons(const char *f, const json &v, WebAction &a, std::string &r) {
    return readInt(f, v, 0, 1, a.buttons, r);
}
bool setLabel(const char *f, const json &v, WebAction &a, std::string &r) { return readText(f, v, a.label, r); }
bool setValue(const char *f, const json &v, WebAction &a, std::string &r) { return readText(f, v, a.value, r); }
bool setFile(const char *f, const json &v, WebAction &a, std::string &r) { return readText(f, v, a.file, r); }
bool setName(const char *f, const json &v, WebAction &a, std::string &r) { return readText(f, v, a.name, r); }
bool setR(const char *f, const json &v, WebAction &a, std::string &r) { return readInt(f, v, 0, 255, a.r, r); }
bool setG(const char *f, const json &v, WebAction &a, std::string &r) { return readInt(f, v, 0, 255, a.g, r); }
bool setB(const char *f, const json &v, WebAction &a, std::string &r) { return readInt(f, v, 0, 255, a.b, r); }

// Instance numbers start at 1, so 0 is refused, while tabs and buttons below count from 0.
bool setInstance(const char *f, const json &v, WebAction &a, std::string &r) {
    return readInt(f, v, 1, kMaxInstanceNumber, a.instance, r);
}

bool setTab(const char *f, const json &v, WebAction &a, std::string &r) {
    return readInt(f, v, 0, kMaxListIndex, a.tab, r);
}
bool setButton(const char *f, const json &v, WebAction &a, std::string &r) {
    return readInt(f, v, 0, kMaxListIndex, a.button, r);
}

bool setAdd(const char *f, const json &v, WebAction &a, std::string &r) {
    if (!v.is_boolean()) return fail(r, std::string("\"") + f + "\" must be true or false");
    a.add = v.get<bool>();
    return true;
}

bool setIds(const char *f, const json &v, WebAction &a, std::string &r) {
    if (!checkList(f, v, r)) return false;
    for (const json &id : v) {
        // The slot is added first and readId fills it in place. Order and duplicates are kept. A
        // bad ID leaves its zero slot behind, which is one reason a refused action must not be
        // used.
        a.ids.push_back(0);
        if (!readId(f, id, a.ids.back(), r)) return false;
    }
    return true;
}

bool setId(const char *f, const json &v, WebAction &a, std::string &r) { return readId(f, v, a.id, r); }

// null, like a missing field, is no parent.
bool setParent(const char *f, const json &v, WebAction &a, std::string &r) {
    if (v.is_null()) {
        a.parent = 0;
        return true;
    }
    // The string "0" also ends as 0, the same value as null.
    return readId(f, v, a.parent, r);
}

bool setMoves(const char *f, const json &v, WebAction &a, std::string &r) {
    if (!checkList(f, v, r)) return false;
    for (const json &move : v) {
        if (!move.is_object()) return fail(r, "each of \"moves\" must be an object {\"id\", \"x\", \"y\"}");
        ItemMove parsed;
        // Counting is enough to prove a move complete: an unknown key fails below and an object
        // holds a key once, so three accepted keys are "id", "x" and "y". A move with just "id"
        // and "x" counts 2 and is refused.
        int found = 0;
        for (const auto &[key, value] : move.items()) {
            bool done = key == "id"  ? readId("id", value, parsed.id, r)
                        : key == "x" ? readCoordinate("x", value, parsed.x, r)
                        : key == "y" ? readCoordinate("y", value, parsed.y, r)
                                     : fail(r, "a move has an unknown field \"" + key + "\"");
            if (!done) return false;
            found += 1;
        }
        if (found != 3) return fail(r, "each of \"moves\" needs \"id\", \"x\" and \"y\"");
        a.moves.push_back(parsed);
    }
    return true;
}

bool setView(const char *f, const json &v, WebAction &a, std::string &r) {
    int index = 0;
    if (!readWord(f, v, {"front", "side", "top"}, index, r)) return false;
    a.view = index == 0 ? "front" : index == 1 ? "side" : "top";
    return true;
}

bool setScale(const char *f, const json &v, WebAction &a, std::string &r) {
    double scale = 0;
    if (!readCoordinate(f, v, scale, r)) return false;
    // readCoordinate has already applied the upper limit and lets zero and negative numbers
    // through, so they are stopped here, before the scale is stored.
    if (scale <= 0) return fail(r, std::string("\"") + f + "\" must be positive");
    a.scale = scale;
    return true;
}

bool setAxis(const char *f, const json &v, WebAction &a, std::string &r) {
    double axis = 0;
    // Unlike a scale, an axis may be zero or negative.
    if (!readCoordinate(f, v, axis, r)) return false;
    a.axis = axis;
    return true;
}

// Each a tab's name or its place in the tab list (0 is the first).
bool setTabs(const char *f, const json &v, WebAction &a, std::string &r) {
    if (!checkList(f, v, r)) return false;
    for (const json &tab : v) {
        // A new pick for each element: either its name or its index is filled in and the other
        // keeps its default. One list may mix both forms.
        TabPick pick;
        if (tab.is_string()) {
            std::string name;
            if (!readText(f, tab, name, r)) return false;
            pick.name = std::move(name);
        } else if (!tab.is_number_integer()) {
            return fail(r, std::string("each of \"") + f + "\" must be a name or an index");
        } else if (!readInt(f, tab, 0, kMaxListIndex, pick.index, r)) {
            return false;
        }
        a.tabs.push_back(std::move(pick));
    }
    return true;
}

// Writes the same `answer` field as setCancel. checkAnswer settles which one counts when a body
// has both.
bool setAnswerKind(const char *f, const json &v, WebAction &a, std::string &r) {
    int index = 0;
    if (!readWord(f, v, {"file", "color"}, index, r)) return false;
    a.answer = index == 0 ? AnswerKind::File : AnswerKind::Color;
    return true;
}

// Refusing false means that the mere presence of "cancel" marks a cancelling answer, which is all
// checkAnswer looks for.
bool setCancel(const char *f, const json &v, WebAction &a, std::string &r) {
    if (!v.is_boolean() || !v.get<bool>()) return fail(r, std::string("\"") + f + "\" must be true");
    a.answer = AnswerKind::Cancel;
    return true;
}

// Built on the first call and kept until the program ends, so the rule pointers decode takes stay
// valid. A new action needs a row here, and its fields need setters that check their own type and
// range.
const std::vector<ActionRule> &rules() {
    static const std::vector<ActionRule> table = {
        {"mouse",
         ActionType::Mouse,
         {{"action", true, setPointer}, {"x", true, setX}, {"y", true, setY}, {"buttons", false, setButtons}}},
        {"key", ActionType::Key, {{"action", true, setKeyAction}, {"key", true, setKey}}},
        {"set-value", ActionType::SetValue, {{"label", true, setLabel}, {"value", true, setValue}}},
        {"press", ActionType::Press, {{"label", true, setLabel}}},
        {"close-panel", ActionType::ClosePanel, {}},
        {"open-editor", ActionType::OpenEditor, {{"instance", false, setInstance}}},
        {"add-master", ActionType::AddMaster, {}},
        {"remove-master", ActionType::RemoveMaster, {{"instance", false, setInstance}}},
        {"select", ActionType::Select, {{"ids", true, setIds}, {"add", false, setAdd}}},
        {"move-items", ActionType::MoveItems, {{"moves", true, setMoves}}},
        // Which fields an answer needs depends on its kind: checked after the table.
        {"answer",
         ActionType::Answer,
         {{"kind", false, setAnswerKind},
          {"cancel", false, setCancel},
          {"name", false, setName},
          {"r", false, setR},
          {"g", false, setG},
          {"b", false, setB}}},
        {"save", ActionType::Save, {}},
        {"open", ActionType::Open, {{"file", true, setFile}}},
        {"click-picker",
         ActionType::ClickPicker,
         {{"tab", true, setTab}, {"button", true, setButton}, {"add", false, setAdd}}},
        {"open-picker", ActionType::OpenPicker, {{"file", false, setFile}, {"instance", false, setInstance}}},
        {"add-null", ActionType::AddNull, {{"name", true, setName}, {"parent", false, setParent}}},
        {"rename-item", ActionType::RenameItem, {{"id", true, setId}, {"name", true, setName}}},
        {"delete-items", ActionType::DeleteItems, {{"ids", true, setIds}}},
        {"parent-item", ActionType::ParentItem, {{"id", true, setId}, {"parent", false, setParent}}},
        {"arrange-from-view",
         ActionType::ArrangeFromView,
         {{"view", true, setView}, {"ids", false, setIds}, {"scale", false, setScale}}},
        {"mirror-items", ActionType::MirrorItems, {{"ids", true, setIds}, {"axis", false, setAxis}}},
        {"settings-to-tabs", ActionType::SettingsToTabs, {{"tabs", false, setTabs}}},
        {"undo", ActionType::Undo, {}},
        {"redo", ActionType::Redo, {}},
    };
    return table;
}

// Nesting depth of the JSON text, strings skipped; beyond kMaxDepth the
// parser is never run.
bool shallow(std::string_view body) {
    // A body like {"moves":[{"id":"1"}]} reaches depth 3. The eighth open bracket still passes and
    // the ninth is refused.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth) return false;
        } else if (c == '}' || c == ']') {
            // Stray closers can take the depth below zero. The parser stops at the first of them,
            // before it reaches any brackets behind it.
            --depth;
        }
    }
    return true;
}

// Judges only which fields appear together, because the setters have already checked their types
// and ranges. It must run after them, as it reads the `answer` that setAnswerKind stored.
bool checkAnswer(const json &object, WebAction &action, std::string &reason) {
    bool color = object.contains("r") || object.contains("g") || object.contains("b");
    if (object.contains("cancel")) {
        // The size counts keys: "type" and "cancel" make 2, and an optional "kind" makes 3.
        if (object.size() != 2 + (object.contains("kind") ? 1 : 0) || object.contains("name") || color)
            return fail(reason, "a cancelling answer takes no name or colour");
        // Set again because the JSON library walks keys in sorted order: "kind" comes after
        // "cancel", so setAnswerKind has overwritten the Cancel.
        action.answer = AnswerKind::Cancel;
        return true;
    }
    if (!object.contains("kind")) return fail(reason, "an answer needs \"kind\" or \"cancel\"");
    if (action.answer == AnswerKind::File) {
        if (!object.contains("name")) return fail(reason, "a file answer needs \"name\"");
        if (color) return fail(reason, "a file answer takes no colour");
        return true;
    }
    if (object.contains("name")) return fail(reason, "a colour answer takes no name");
    if (!object.contains("r") || !object.contains("g") || !object.contains("b"))
        return fail(reason, "a colour answer needs \"r\", \"g\" and \"b\"");
    return true;
}

} // namespace

// The reverse lookup in the same table. The result points to a string literal, so the caller need
// not copy or free it. A type without a row gives "?".
const char *actionTypeName(ActionType type) {
    for (const ActionRule &rule : rules())
        if (rule.action == type) return rule.type;
    return "?";
}

namespace {

// Checks run from cheap to costly: size, nesting, parsing, then the fields. `action` is reset
// first and filled as fields are read, so after a false return it may be half filled.
bool decode(std::string_view body, WebAction &action, std::string &reason) {
    action = WebAction{};
    if (body.size() > kMaxRequestBody) return fail(reason, "the request body is larger than 1 MiB");
    if (!shallow(body)) return fail(reason, "the request body nests too deep");
    // Repeated keys are refused: the parser would keep only the last one.
    std::vector<std::set<std::string>> open;
    // `open` holds one set of keys per object currently open. Two moves may therefore both have an
    // "id", while a second "id" within one move is a repeat.
    bool repeated = false;
    auto watch = [&](int depth, json::parse_event_t event, json &parsed) {
        (void)depth;
        if (event == json::parse_event_t::object_start)
            open.emplace_back();
        else if (event == json::parse_event_t::object_end && !open.empty())
            open.pop_back();
        else if (event == json::parse_event_t::key && !open.empty() &&
                 !open.back().insert(parsed.get<std::string>()).second)
            repeated = true;
        // True keeps the value in the result. Returning false would make the parser drop it, so a
        // repeat is only noted and reported after parsing.
        return true;
    };
    // The final false turns exceptions off: malformed text comes back as a discarded value, tested
    // next.
    json object = json::parse(body.begin(), body.end(), watch, false);
    if (object.is_discarded()) return fail(reason, "the request body is not valid JSON");
    if (repeated) return fail(reason, "the request body repeats a field");
    if (!object.is_object()) return fail(reason, "the request body must be a JSON object");
    auto type = object.find("type");
    // The string test must come first, since get_ref below throws on a value of another type.
    if (type == object.end() || !type->is_string()) return fail(reason, "the action needs a \"type\" string");
    const ActionRule *rule = nullptr;
    for (const ActionRule &candidate : rules())
        if (type->get_ref<const std::string &>() == candidate.type) rule = &candidate;
    if (rule == nullptr) return fail(reason, "unknown action type \"" + type->get<std::string>() + "\"");
    action.type = rule->action;
    for (const auto &[key, value] : object.items()) {
        if (key == "type") continue;
        const FieldRule *field = nullptr;
        for (const FieldRule &candidate : rule->fields)
            if (key == candidate.name) field = &candidate;
        if (field == nullptr) return fail(reason, std::string(rule->type) + ": unknown field \"" + key + "\"");
        if (!field->set(field->name, value, action, reason)) {
            reason = std::string(rule->type) + ": " + reason;
            return false;
        }
    }
    // Catches what the loop above cannot see, a field that is absent. A field that is present but
    // null never gets this far unless its setter accepts null, as setParent does.
    for (const FieldRule &field : rule->fields)
        if (field.required && !object.contains(field.name))
            return fail(reason, std::string(rule->type) + ": missing field \"" + field.name + "\"");
    if (rule->action == ActionType::Answer && !checkAnswer(object, action, reason)) {
        reason = "answer: " + reason;
        return false;
    }
    return true;
}

} // namespace

// The entry point around decode, which tidies the reason on refusal. Use `action` only when this
// returns true.
bool decodeAction(std::string_view body, WebAction &action, std::string &reason) {
    if (decode(body, action, reason)) return true;
    // The reason may quote the body's words: it stays one printable line.
    constexpr size_t kMaxReason = 200;
    if (reason.size() > kMaxReason) reason = reason.substr(0, kMaxReason) + "...";
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative, compare
    // below 0x20 and turn into question marks. A newline or tab does become one.
    for (char &c : reason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return false;
}

} // namespace emu
