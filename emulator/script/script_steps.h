// The steps of a session script and the checks of `expect`, each a struct
// with its arguments in typed fields. Its reading of the arguments and what
// it does stand beside each other, in script_steps.cpp (steps) and
// script_checks.cpp (checks), each file ending in its table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "script/script_arguments.h"
#include "script/session_script.h"
#include "session/session.h"

namespace emu {

// A row of a table: the word that names the step (after "expect" for a
// check), its argument forms for messages and --help, and the step it makes.
struct StepEntry {
    const char *name;
    const char *usage;
    std::unique_ptr<ScriptStep> (*make)();
};

const std::vector<StepEntry> &scriptSteps();
const std::vector<StepEntry> &scriptChecks();

// What every step declares: its arguments read, and it done or checked.
#define EMU_SCRIPT_STEP                                                                                                \
    bool parse(const Words &args, std::string &reason) override;                                                       \
    bool play(SessionPlayer &player, std::string &reason) const override

// Steps: what the user does.

struct LoadStep final : ScriptStep {
    std::string path;
    EMU_SCRIPT_STEP;
};

struct SaveStep final : ScriptStep {
    std::string path;
    SceneForm form = SceneForm::AsLoaded;
    EMU_SCRIPT_STEP;
};

// select, add-to-selection
struct SelectStep final : ScriptStep {
    std::vector<std::string> names;
    bool add = false;
    EMU_SCRIPT_STEP;
};

struct AddMasterStep final : ScriptStep {
    EMU_SCRIPT_STEP;
};

struct RemoveMasterStep final : ScriptStep {
    int instance = 0; // 1..; 0: the last one
    EMU_SCRIPT_STEP;
};

struct OpenStep final : ScriptStep {
    int instance = 1;
    EMU_SCRIPT_STEP;
};

struct CloseStep final : ScriptStep {
    EMU_SCRIPT_STEP;
};

struct PressStep final : ScriptStep {
    ControlRef control;
    EMU_SCRIPT_STEP;
};

struct TypeStep final : ScriptStep {
    ControlRef control;
    std::string text;
    EMU_SCRIPT_STEP;
};

struct ToggleStep final : ScriptStep {
    ControlRef control;
    EMU_SCRIPT_STEP;
};

struct AnswerColorStep final : ScriptStep {
    std::optional<Rgb> colour; // none: cancel
    EMU_SCRIPT_STEP;
};

struct AnswerFileStep final : ScriptStep {
    std::optional<std::string> path; // none: cancel
    EMU_SCRIPT_STEP;
};

struct MouseStep final : ScriptStep {
    MouseAction action = MouseAction::Down;
    Point at;
    EMU_SCRIPT_STEP;
};

struct DragStep final : ScriptStep {
    Point from, to;
    int moves = 1;
    EMU_SCRIPT_STEP;
};

struct KeyStep final : ScriptStep {
    bool down = true;
    uint32_t key = 0;
    EMU_SCRIPT_STEP;
};

struct ExportStep final : ScriptStep {
    std::string path;
    EMU_SCRIPT_STEP;
};

struct SnapshotStep final : ScriptStep {
    std::string path;
    EMU_SCRIPT_STEP;
};

struct DisplayStep final : ScriptStep {
    int width = 0, height = 0;
    EMU_SCRIPT_STEP;
};

struct ClickPickerStep final : ScriptStep {
    std::string tab, name;
    bool shift = false;
    EMU_SCRIPT_STEP;
};

// An item moved in the Schematic view, as a drag there moves it.
struct MoveItemStep final : ScriptStep {
    std::string name;
    double x = 0, y = 0;
    EMU_SCRIPT_STEP;
};

// The Schematic arranged from where the items stand in the world, seen from
// one of Layout's views; no names: the selection, else every item.
struct ArrangeFromViewStep final : ScriptStep {
    ArrangeView view = ArrangeView::Front;
    std::vector<std::string> names;
    ArrangeOptions options;
    EMU_SCRIPT_STEP;
};

// The counterparts of the named items moved to their mirror places.
struct MirrorItemsStep final : ScriptStep {
    std::vector<std::string> names;
    std::optional<double> axis;
    EMU_SCRIPT_STEP;
};

// Scene edits as Layout makes them: a null appended after the objects, an
// item renamed, items deleted (the items after them renumbered), an item
// parented ("none": unparented).
struct AddNullStep final : ScriptStep {
    std::string name;
    std::optional<std::string> parent;
    EMU_SCRIPT_STEP;
};

struct RenameItemStep final : ScriptStep {
    std::string name, newName;
    EMU_SCRIPT_STEP;
};

struct DeleteItemsStep final : ScriptStep {
    std::vector<std::string> names;
    EMU_SCRIPT_STEP;
};

struct ParentItemStep final : ScriptStep {
    std::string name;
    std::optional<std::string> parent; // none: unparented
    EMU_SCRIPT_STEP;
};

// Checks: what the screen and the session show.

struct ValueCheck final : ScriptStep {
    ControlRef control;
    std::string text;
    EMU_SCRIPT_STEP;
};

struct ColorCheck final : ScriptStep {
    ControlRef control;
    Rgb colour;
    EMU_SCRIPT_STEP;
};

struct CurrentTabCheck final : ScriptStep {
    std::string name;
    bool unhighlighted = false;
    EMU_SCRIPT_STEP;
};

// What a list shows, row by row, or the selection or the picker buttons
// shown selected: the names in order.
struct NamesCheck final : ScriptStep {
    enum Shown { Tabs, Items, Selection, PickerSelected } shown = Tabs;
    std::vector<std::string> names;
    EMU_SCRIPT_STEP;
};

struct CheckedCheck final : ScriptStep {
    std::vector<int> rows;
    EMU_SCRIPT_STEP;
};

struct PanelCheck final : ScriptStep {
    std::string state; // open, closed, none
    EMU_SCRIPT_STEP;
};

struct PanelPlaceCheck final : ScriptStep {
    Point place;
    EMU_SCRIPT_STEP;
};

struct InstancesCheck final : ScriptStep {
    int count = 0;
    EMU_SCRIPT_STEP;
};

struct FileCheck final : ScriptStep {
    std::string path;
    EMU_SCRIPT_STEP;
};

struct MessageCheck final : ScriptStep {
    std::optional<std::string> text; // none: no message at all
    EMU_SCRIPT_STEP;
};

// An item's Schematic place, to the six decimals a scene file holds.
struct PositionCheck final : ScriptStep {
    std::string name;
    double x = 0, y = 0;
    EMU_SCRIPT_STEP;
};

#undef EMU_SCRIPT_STEP

} // namespace emu
