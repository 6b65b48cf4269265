// What the page asks the session to do: one action per POST /api/action,
// decoded from its JSON body with strict checks. A body that is not exactly
// one of the documented actions is refused with a one-line reason, before
// anything reaches the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/tab_settings.h"

namespace emu {

// Bodies larger than this are refused before they are read in full.
constexpr size_t kMaxRequestBody = 1024 * 1024;

// The bounds of the numeric fields. A pointer beyond any display, an index
// or instance number past any list and a Schematic place past any scene are
// refused here, so that no consumer has to do arithmetic near the ends of
// int; the consumers stay safe on their own for callers that skip decoding.
constexpr int kMaxPointerCoordinate = 1000000; // mouse x and y, either sign
constexpr int kMaxListIndex = 1000000;         // tab, button (0 is the first)
constexpr int kMaxInstanceNumber = 1000000;    // instance (1 is the first)
constexpr double kMaxCoordinate = 1e9;         // moves, scale, axis, either sign

enum class ActionType {
    Mouse,
    Key,
    SetValue,
    Press,
    ClosePanel,
    OpenEditor,
    AddMaster,
    RemoveMaster,
    Select,
    MoveItems,
    Answer,
    Save,
    Open,
    ClickPicker,
    OpenPicker,
    AddNull,
    RenameItem,
    DeleteItems,
    ParentItem,
    ArrangeFromView,
    MirrorItems,
    SettingsToTabs,
    Undo,
    Redo,
};

enum class PointerAction { Down, Move, Up };
enum class Modifier { Ctrl, Alt, Shift };
enum class AnswerKind { File, Color, Cancel };

struct ItemMove {
    uint32_t id = 0;
    double x = 0;
    double y = 0;
};

struct WebAction {
    ActionType type = ActionType::Save;
    PointerAction pointer = PointerAction::Move; // mouse, key ("down"/"up")
    int x = 0, y = 0, buttons = 0;               // mouse
    Modifier key = Modifier::Ctrl;               // key
    std::string label;                           // set-value, press
    std::string value;                           // set-value
    int instance = 0;                            // open-editor, remove-master, open-picker (1 is the first)
    std::vector<uint32_t> ids;                   // select, delete-items
    bool add = false;                            // select
    uint32_t id = 0;                             // rename-item, parent-item
    uint32_t parent = 0;                         // add-null, parent-item (0: none)
    std::vector<ItemMove> moves;                 // move-items
    AnswerKind answer = AnswerKind::Cancel;      // answer
    std::string name;                            // answer a file requester, add-null, rename-item
    int r = 0, g = 0, b = 0;                     // answer a colour picker
    std::string file;                            // open, open-picker (empty: the editor's picker)
    int tab = 0, button = 0;                     // click-picker (0 is the first)
    std::string view;                            // arrange-from-view: front, side or top
    std::optional<double> scale;                 // arrange-from-view (none: fitted)
    std::optional<double> axis;                  // mirror-items (none: the centre line)
    std::vector<TabPick> tabs;                   // settings-to-tabs (none: every other tab)
};

// False with `reason` (one line, no trailing newline) for anything but one of
// the documented actions: bad JSON, a body that is not an object, an unknown
// type or field, a field of the wrong type, an integer outside int or its
// allowed range, a string holding NUL, lists longer than their bound.
bool decodeAction(std::string_view body, WebAction &action, std::string &reason);

// The "type" word of each action, as the page sends it.
const char *actionTypeName(ActionType type);

} // namespace emu
