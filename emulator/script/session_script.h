// Session scripts: one user action or check per line, read completely and
// checked before anything runs. Words are separated by blanks; a word in
// double quotes may hold blanks (\" and \\ inside); `#` at the start of a
// word begins a comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/control_lookup.h"

namespace emu {

enum class StepKind {
    Load,
    Save,
    Select,
    AddToSelection,
    AddMaster,
    RemoveMaster,
    Open,
    Close,
    Press,
    Type,
    Toggle,
    AnswerColor,
    AnswerFile,
    MouseDown,
    MouseMove,
    MouseUp,
    Drag,
    KeyDown,
    KeyUp,
    Export,
    Snapshot,
    Display,
    ClickPicker,
    Expect,
};

enum class ExpectKind {
    Value,
    Color,
    CurrentTab,
    Tabs,
    Items,
    Checked,
    Selection,
    Panel,
    PanelPlace,
    Instances,
    File,
    Message,
    PickerSelected
};

struct ScriptStep {
    int line = 0;
    std::string source; // the line as written, without its comment
    StepKind kind = StepKind::Load;
    ExpectKind expect = ExpectKind::Value;
    ControlRef control;
    std::vector<std::string> words; // names, paths, texts: the step's free arguments
    std::vector<int> numbers;       // coordinates, colour components, counts, rows
    bool cancel = false;            // answer-color / answer-file cancel
    bool none = false;              // "none" in place of a list
    bool flag = false;              // save: binary form; current-tab: no row highlighted; click-picker: shift
};

struct Script {
    std::string fileName;
    std::vector<ScriptStep> steps;
};

// False with `error` reading "FILE:LINE: reason" at the first bad line.
bool parseScript(std::string_view text, const std::string &fileName, Script &script, std::string &error);
bool readScriptFile(const std::string &path, Script &script, std::string &error);

// The step names and their argument forms, one line each, for --help.
std::string scriptSynopsis();

} // namespace emu
