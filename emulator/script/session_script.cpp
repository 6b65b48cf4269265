// The script reader: the words of a line, then the step of the table the
// first word names, which reads the rest.
#include "script/session_script.h"

#include "files/input_file.h"
#include "files/quoted_text.h"
#include "script/script_steps.h"

namespace emu {

namespace {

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

// The step an entry of `table` named by `args[0]` makes, with the rest of
// `args` read; null with `reason` when none is named or the rest does not fit.
std::unique_ptr<ScriptStep> readStep(const std::vector<StepEntry> &table, const Words &args, std::string &reason) {
    for (const StepEntry &entry : table) {
        if (args[0] != entry.name) continue;
        std::unique_ptr<ScriptStep> step = entry.make();
        if (step->parse(Words(args.begin() + 1, args.end()), reason)) return step;
        reason = std::string(entry.usage) + ": " + reason;
        return nullptr;
    }
    return nullptr;
}

std::unique_ptr<ScriptStep> readLine(const Words &words, std::string &reason) {
    if (words[0] != "expect") {
        std::unique_ptr<ScriptStep> step = readStep(scriptSteps(), words, reason);
        if (step == nullptr && reason.empty()) reason = "unknown step " + quotedText(words[0]);
        return step;
    }
    Words check(words.begin() + 1, words.end());
    if (check.empty()) {
        reason = "expect needs what to check: value, color, current-tab, tabs, items, checked, selection, panel, "
                 "panel-place, instances, file, message, picker-selected or position";
        return nullptr;
    }
    std::unique_ptr<ScriptStep> step = readStep(scriptChecks(), check, reason);
    if (step == nullptr && reason.empty()) reason = "expect: unknown check " + quotedText(check[0]);
    return step;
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
            std::unique_ptr<ScriptStep> step = readLine(words, reason);
            if (step == nullptr) return fail(reason);
            step->line = lineNumber;
            std::string_view source = withoutComment(line);
            while (!source.empty() && (source.back() == ' ' || source.back() == '\t' || source.back() == '\r'))
                source.remove_suffix(1);
            while (!source.empty() && (source.front() == ' ' || source.front() == '\t')) source.remove_prefix(1);
            step->source = boundedText(source); // only messages show it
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
    for (const StepEntry &entry : scriptSteps()) text += std::string("  ") + entry.usage + "\n";
    for (const StepEntry &entry : scriptChecks()) text += std::string("  ") + entry.usage + "\n";
    return text;
}

} // namespace emu
