// Session scripts: one user action or check per line, read completely and
// checked before anything runs. Words are separated by blanks; a word in
// double quotes may hold blanks (\" and \\ inside); `#` at the start of a
// word begins a comment. Each line becomes one step of the tables in
// script/script_steps.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class SessionPlayer;

using Words = std::vector<std::string>;

// One line of a script once read.
struct ScriptStep {
    int line = 0;
    std::string source; // the line as messages show it: without its comment, at most 80 bytes, escaped

    virtual ~ScriptStep() = default;
    // Takes the words after the step's name (after "expect NAME" for a
    // check); false with `reason` when they do not fit.
    virtual bool parse(const Words &args, std::string &reason) = 0;
    // Does the step, or checks what it expects; false with `reason` saying
    // what failed or differed.
    virtual bool play(SessionPlayer &player, std::string &reason) const = 0;
};

struct Script {
    std::string fileName;
    std::vector<std::unique_ptr<ScriptStep>> steps;
};

// False with `error` reading "FILE:LINE: reason" at the first bad line; the
// script holds no steps then.
bool parseScript(std::string_view text, const std::string &fileName, Script &script, std::string &error);
bool readScriptFile(const std::string &path, Script &script, std::string &error);

// The step names and their argument forms, one line each, for --help.
std::string scriptSynopsis();

} // namespace emu
