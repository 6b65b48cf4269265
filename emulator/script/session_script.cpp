// The script reader: words of a line, then the step table that checks each
// step's arguments.
#include "script/session_script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/input_file.h"

namespace emu {

namespace {

using Words = std::vector<std::string>;
using Parse = bool (*)(ScriptStep &step, const Words &args, std::string &reason);

struct StepSpec {
    const char *name;
    StepKind kind;
    const char *usage;
    Parse parse;
};

struct ExpectSpec {
    const char *name;
    ExpectKind kind;
    const char *usage;
    Parse parse;
};

bool splitWords(std::string_view line, Words &words, std::string &reason) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') return true;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
                word += d;
            }
            if (!closed) {
                reason = "a quoted word is not closed";
                return false;
            }
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                reason = "a quoted word runs into the next one";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool integer(const std::string &word, long low, long high, const char *what, int &out, std::string &reason) {
    errno = 0;
    char *end = nullptr;
    long value = word.empty() ? 0 : std::strtol(word.c_str(), &end, 10);
    if (word.empty() || end == word.c_str() || *end != '\0' || errno == ERANGE) {
        reason = std::string(what) + " must be an integer, not \"" + word + "\"";
        return false;
    }
    if (value < low || value > high) {
        reason =
            std::string(what) + " must be " + std::to_string(low) + " to " + std::to_string(high) + ", not " + word;
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool count(const Words &args, size_t low, size_t high, std::string &reason) {
    if (args.size() >= low && args.size() <= high) return true;
    if (low == high)
        reason = "takes " + std::to_string(low) + (low == 1 ? " argument" : " arguments");
    else if (high == SIZE_MAX)
        reason = "takes at least " + std::to_string(low) + (low == 1 ? " argument" : " arguments");
    else
        reason = "takes " + std::to_string(low) + " to " + std::to_string(high) + " arguments";
    reason += ", not " + std::to_string(args.size());
    return false;
}

// "Delete#2": the second control labelled "Delete".
bool controlRef(const std::string &word, ControlRef &ref, std::string &reason) {
    ref.label = word;
    ref.index = 0;
    size_t hash = word.rfind('#');
    if (hash != std::string::npos && hash > 0 && hash + 1 < word.size() &&
        word.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        if (!integer(word.substr(hash + 1), 1, 99, "the control index", ref.index, reason)) return false;
        ref.label = word.substr(0, hash);
    }
    if (ref.label.empty()) {
        reason = "a control label is empty";
        return false;
    }
    return true;
}

bool numbers(ScriptStep &step, const Words &args, size_t from, long low, long high, const char *what,
             std::string &reason) {
    for (size_t i = from; i < args.size(); ++i) {
        int value = 0;
        if (!integer(args[i], low, high, what, value, reason)) return false;
        step.numbers.push_back(value);
    }
    return true;
}

bool noArguments(ScriptStep &, const Words &args, std::string &reason) { return count(args, 0, 0, reason); }

bool onePath(ScriptStep &step, const Words &args, std::string &reason) {
    if (!count(args, 1, 1, reason)) return false;
    if (args[0].empty()) {
        reason = "the path is empty";
        return false;
    }
    step.words = args;
    return true;
}

bool names(ScriptStep &step, const Words &args, std::string &reason) {
    if (!count(args, 1, SIZE_MAX, reason)) return false;
    if (args.size() == 1 && args[0] == "none")
        step.none = true;
    else
        step.words = args;
    return true;
}

bool optionalNamesOrNone(ScriptStep &step, const Words &args, std::string &reason) {
    if (args.size() == 1 && args[0] == "none") {
        step.none = true;
        return true;
    }
    return names(step, args, reason);
}

bool point(ScriptStep &step, const Words &args, std::string &reason) {
    return count(args, 2, 2, reason) && numbers(step, args, 0, -100000, 100000, "a coordinate", reason);
}

bool modifierKey(ScriptStep &step, const Words &args, std::string &reason) {
    if (!count(args, 1, 1, reason)) return false;
    static const struct {
        const char *name;
        int code;
    } keys[] = {{"shift", 4192}, {"ctrl", 4193}, {"alt", 4194}};
    for (const auto &key : keys)
        if (args[0] == key.name) {
            step.numbers.push_back(key.code);
            return true;
        }
    reason = "the key must be ctrl, alt or shift, not \"" + args[0] + "\"";
    return false;
}

bool oneControl(ScriptStep &step, const Words &args, std::string &reason) {
    return count(args, 1, 1, reason) && controlRef(args[0], step.control, reason);
}

const StepSpec kSteps[] = {
    {"load", StepKind::Load, "load SCENE", onePath},
    {"save", StepKind::Save, "save SCENE [text|binary]",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 1, 2, reason)) return false;
         step.words = {args[0]};
         step.numbers = {0};
         if (args.size() == 2) {
             if (args[1] != "text" && args[1] != "binary") {
                 reason = "the form must be text or binary, not \"" + args[1] + "\"";
                 return false;
             }
             step.numbers[0] = args[1] == "text" ? 1 : 2;
         }
         return !args[0].empty() || (reason = "the path is empty", false);
     }},
    {"select", StepKind::Select, "select NAME... | select none", names},
    {"add-to-selection", StepKind::AddToSelection, "add-to-selection NAME...",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 1, SIZE_MAX, reason)) return false;
         step.words = args;
         return true;
     }},
    {"add-master", StepKind::AddMaster, "add-master", noArguments},
    {"remove-master", StepKind::RemoveMaster, "remove-master [N]",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         return count(args, 0, 1, reason) && numbers(step, args, 0, 1, 1000, "the instance number", reason);
     }},
    {"open", StepKind::Open, "open [N]",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         return count(args, 0, 1, reason) && numbers(step, args, 0, 1, 1000, "the instance number", reason);
     }},
    {"close", StepKind::Close, "close", noArguments},
    {"press", StepKind::Press, "press LABEL[#N]", oneControl},
    {"type", StepKind::Type, "type LABEL[#N] TEXT",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 2, 2, reason) || !controlRef(args[0], step.control, reason)) return false;
         step.words = {args[1]};
         return true;
     }},
    {"toggle", StepKind::Toggle, "toggle LABEL[#N]", oneControl},
    {"answer-color", StepKind::AnswerColor, "answer-color R G B | answer-color cancel",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (args.size() == 1 && args[0] == "cancel") return step.cancel = true;
         return count(args, 3, 3, reason) && numbers(step, args, 0, 0, 255, "a colour component", reason);
     }},
    {"answer-file", StepKind::AnswerFile, "answer-file PATH | answer-file cancel",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!onePath(step, args, reason)) return false;
         step.cancel = args[0] == "cancel";
         return true;
     }},
    {"mouse", StepKind::MouseDown, "mouse down|move|up X Y",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 3, 3, reason)) return false;
         if (args[0] == "down")
             step.kind = StepKind::MouseDown;
         else if (args[0] == "move")
             step.kind = StepKind::MouseMove;
         else if (args[0] == "up")
             step.kind = StepKind::MouseUp;
         else {
             reason = "the mouse action must be down, move or up, not \"" + args[0] + "\"";
             return false;
         }
         return point(step, Words(args.begin() + 1, args.end()), reason);
     }},
    {"drag", StepKind::Drag, "drag X1 Y1 X2 Y2 [MOVES]",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 4, 5, reason)) return false;
         if (!numbers(step, Words(args.begin(), args.begin() + 4), 0, -100000, 100000, "a coordinate", reason))
             return false;
         int moves = 1;
         if (args.size() == 5 && !integer(args[4], 1, 1000, "the number of moves", moves, reason)) return false;
         step.numbers.push_back(moves);
         return true;
     }},
    {"key", StepKind::KeyDown, "key down|up ctrl|alt|shift",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 2, 2, reason)) return false;
         if (args[0] == "down")
             step.kind = StepKind::KeyDown;
         else if (args[0] == "up")
             step.kind = StepKind::KeyUp;
         else {
             reason = "the key action must be down or up, not \"" + args[0] + "\"";
             return false;
         }
         return modifierKey(step, Words(args.begin() + 1, args.end()), reason);
     }},
    {"export", StepKind::Export, "export OUT.xml", onePath},
    {"snapshot", StepKind::Snapshot, "snapshot OUT.png", onePath},
    {"display", StepKind::Display, "display WIDTH HEIGHT",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         return count(args, 2, 2, reason) && numbers(step, args, 0, 1, 100000, "a display size", reason);
     }},
    {"click-picker", StepKind::ClickPicker, "click-picker TAB NAME [shift]",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 2, 3, reason)) return false;
         if (args.size() == 3 && args[2] != "shift") {
             reason = "the word after the name must be \"shift\", not \"" + args[2] + "\"";
             return false;
         }
         step.words = {args[0], args[1]};
         step.flag = args.size() == 3;
         return true;
     }},
};

const ExpectSpec kExpects[] = {
    {"value", ExpectKind::Value, "expect value LABEL[#N] TEXT",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 2, 2, reason) || !controlRef(args[0], step.control, reason)) return false;
         step.words = {args[1]};
         return true;
     }},
    {"color", ExpectKind::Color, "expect color LABEL[#N] R G B",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         return count(args, 4, 4, reason) && controlRef(args[0], step.control, reason) &&
                numbers(step, args, 1, 0, 255, "a colour component", reason);
     }},
    {"current-tab", ExpectKind::CurrentTab, "expect current-tab NAME [unhighlighted]",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 1, 2, reason)) return false;
         if (args.size() == 2 && args[1] != "unhighlighted") {
             reason = "the word after the name must be \"unhighlighted\", not \"" + args[1] + "\"";
             return false;
         }
         step.words = {args[0]};
         step.flag = args.size() == 2;
         return true;
     }},
    {"tabs", ExpectKind::Tabs, "expect tabs NAME...", names},
    {"items", ExpectKind::Items, "expect items NAME... | expect items none", optionalNamesOrNone},
    {"checked", ExpectKind::Checked, "expect checked ROW... | expect checked none",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 1, SIZE_MAX, reason)) return false;
         if (args.size() == 1 && args[0] == "none") return step.none = true;
         return numbers(step, args, 0, 0, 1000, "a row", reason);
     }},
    {"selection", ExpectKind::Selection, "expect selection NAME... | expect selection none", optionalNamesOrNone},
    {"panel", ExpectKind::Panel, "expect panel open|closed|none",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 1, 1, reason)) return false;
         if (args[0] != "open" && args[0] != "closed" && args[0] != "none") {
             reason = "the panel state must be open, closed or none, not \"" + args[0] + "\"";
             return false;
         }
         step.words = args;
         return true;
     }},
    {"panel-place", ExpectKind::PanelPlace, "expect panel-place X Y",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         return count(args, 2, 2, reason) && numbers(step, args, 0, -100000, 100000, "a coordinate", reason);
     }},
    {"instances", ExpectKind::Instances, "expect instances N",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         return count(args, 1, 1, reason) && numbers(step, args, 0, 0, 1000, "the number of instances", reason);
     }},
    {"file", ExpectKind::File, "expect file PATH (in the output folder)", onePath},
    {"message", ExpectKind::Message, "expect message TEXT | expect message none",
     [](ScriptStep &step, const Words &args, std::string &reason) {
         if (!count(args, 1, 1, reason)) return false;
         step.words = args;
         step.none = args[0] == "none";
         return true;
     }},
    {"picker-selected", ExpectKind::PickerSelected, "expect picker-selected NAME... | expect picker-selected none",
     optionalNamesOrNone},
};

bool parseExpect(ScriptStep &step, const Words &args, std::string &reason) {
    if (args.empty()) {
        reason = "expect needs what to check: value, color, current-tab, tabs, items, checked, selection, panel, "
                 "panel-place, instances, file, message or picker-selected";
        return false;
    }
    for (const ExpectSpec &entry : kExpects) {
        if (args[0] != entry.name) continue;
        step.expect = entry.kind;
        if (entry.parse(step, Words(args.begin() + 1, args.end()), reason)) return true;
        reason = std::string(entry.usage) + ": " + reason;
        return false;
    }
    reason = "expect: unknown check \"" + args[0] + "\"";
    return false;
}

std::string_view withoutComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && quoted)
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

} // namespace

bool parseScript(std::string_view text, const std::string &fileName, Script &script, std::string &error) {
    script.fileName = fileName;
    script.steps.clear();
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++lineNumber;
        Words words;
        std::string reason;
        auto fail = [&](const std::string &why) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + why;
            script.steps.clear();
            return false;
        };
        if (!splitWords(line, words, reason)) return fail(reason);
        if (!words.empty()) {
            ScriptStep step;
            step.line = lineNumber;
            std::string_view source = withoutComment(line);
            while (!source.empty() && (source.back() == ' ' || source.back() == '\t' || source.back() == '\r'))
                source.remove_suffix(1);
            while (!source.empty() && (source.front() == ' ' || source.front() == '\t')) source.remove_prefix(1);
            step.source = source;
            Words args(words.begin() + 1, words.end());
            bool known = false;
            if (words[0] == "expect") {
                known = true;
                step.kind = StepKind::Expect;
                if (!parseExpect(step, args, reason)) return fail(reason);
            }
            for (const StepSpec &entry : kSteps) {
                if (known || words[0] != entry.name) continue;
                known = true;
                step.kind = entry.kind;
                if (!entry.parse(step, args, reason)) return fail(std::string(entry.usage) + ": " + reason);
            }
            if (!known) return fail("unknown step \"" + words[0] + "\"");
            script.steps.push_back(std::move(step));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

bool readScriptFile(const std::string &path, Script &script, std::string &error) {
    std::string text;
    if (!readInputFile(path, text, error)) return false;
    return parseScript(text, path, script, error);
}

std::string scriptSynopsis() {
    std::string text;
    for (const StepSpec &entry : kSteps) text += std::string("  ") + entry.usage + "\n";
    for (const ExpectSpec &entry : kExpects) text += std::string("  ") + entry.usage + "\n";
    return text;
}

} // namespace emu
