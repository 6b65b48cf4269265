// The steps of a session script, each the reading of its arguments beside
// what it does as the user would, then the table that names them.
#include "script/script_steps.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "files/quoted_text.h"
#include "lwglobsrv.h"
#include "script/picker_clicks.h"
#include "script/session_player.h"
#include "session/item_mirror.h"
#include "session/editor_screen.h"
#include "session/tab_settings.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_surface.h"
#include "ui/png_writer.h"

namespace emu {

namespace {

// Bounds only what may be typed, for instance numbers and for tab places in settings-to-tabs.
// Whether the scene holds that many is checked when the step is played.
constexpr long kMaxInstance = 1000;

// "the scene holds N instances" when `number` (1..) names none of them.
bool instanceNumbered(Session &session, size_t number, MasterInstance *&master, std::string &reason) {
    // The caller must pass at least 1: zero would get past this test and make the index below wrap
    // around. On failure master is left as it was.
    if (number > session.instances.size()) {
        reason = "the scene holds " + std::to_string(session.instances.size()) + " instances";
        return false;
    }
    // Script numbers count from 1 and the vector from 0, so 3 reads index 2. The pointer is
    // borrowed; the session keeps ownership.
    master = session.instances[number - 1].get();
    return true;
}

bool noArguments(const Words &args, std::string &reason) { return argumentCount(args, 0, 0, reason); }

// A change the user makes: one step of the session's history, named for it
// (a change that changed nothing is none).
template <typename Change> bool asStep(SessionPlayer &player, std::string label, Change change) {
    // The step opens before the change runs, so that everything the change does falls inside it.
    player.session().beginStep(std::move(label));
    bool done = change();
    // Reached whether the change succeeded or returned false, so a failed change does not leave
    // the step open for the next one to fall into.
    player.session().endStep();
    return done;
}

// The optional instance number of remove-master and open.
bool instanceArgument(const Words &args, int &instance, std::string &reason) {
    if (!argumentCount(args, 0, 1, reason)) return false;
    // With no argument the member keeps its initial value. Since 0 cannot be typed, remove-master
    // can use it to mean that no number was given.
    return args.empty() || integerArgument(args[0], 1, kMaxInstance, "the instance number", instance, reason);
}

} // namespace

// Parsing only stores the words in the step's members. Whatever depends on the scene, the panel or
// the player's folders waits for play, because earlier steps of the script may change it.
bool LoadStep::parse(const Words &args, std::string &reason) { return pathArgument(args, path, reason); }

bool LoadStep::play(SessionPlayer &player, std::string &reason) const {
    // Loading is not wrapped in asStep, so no history step is opened here for it.
    return player.session().loadSceneFile(player.inputPath(path), reason);
}

bool SaveStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 1, 2, reason)) return false;
    // Without the second word the form keeps its initial value, which play passes on unchanged.
    if (args.size() == 2) {
        if (args[1] != "text" && args[1] != "binary") {
            reason = "the form must be text or binary, not " + quotedText(args[1]);
            return false;
        }
        form = args[1] == "text" ? SceneForm::Text : SceneForm::Binary;
    }
    // The path reader takes a whole word list, so it is handed a list of just the first word; the
    // form has already been dealt with.
    return outputPathArgument(Words{args[0]}, path, reason);
}

bool SaveStep::play(SessionPlayer &player, std::string &reason) const {
    std::string written;
    // The path from the script is turned into the one to write before anything is saved, and the
    // report below names that resulting path.
    if (!player.outputPath(path, written, reason)) return false;
    if (!player.session().saveSceneFile(written, reason, form)) return false;
    player.reported("scene saved: " + written);
    return true;
}

// The flag is true for select and false for add-to-selection, which matches the usage table: only
// select lists "none". The add member must therefore be set before parsing.
bool SelectStep::parse(const Words &args, std::string &reason) { return namesArgument(args, !add, names, reason); }

bool SelectStep::play(SessionPlayer &player, std::string &reason) const {
    // All names are looked up before the selection is touched, so one unknown name fails the step
    // and leaves the selection as it was.
    std::vector<uint32_t> ids;
    for (const std::string &name : names) {
        const Item *item = player.session().itemNamed(name);
        if (item == nullptr) {
            reason = "the scene has no item named " + quotedText(name);
            return false;
        }
        ids.push_back(item->id);
    }
    player.session().select(ids, add);
    return true;
}

bool AddMasterStep::parse(const Words &args, std::string &reason) { return noArguments(args, reason); }

bool AddMasterStep::play(SessionPlayer &player, std::string &reason) const {
    // addMaster returns a pointer, and null is its failure. The lambda captures by reference, so
    // the reason it writes reaches the caller.
    return asStep(player, "Add master", [&] { return player.session().addMaster(reason) != nullptr; });
}

bool RemoveMasterStep::parse(const Words &args, std::string &reason) {
    return instanceArgument(args, instance, reason);
}

bool RemoveMasterStep::play(SessionPlayer &player, std::string &reason) const {
    Session &session = player.session();
    // This must come before the lookup: with no instances the default below would be number 0,
    // which instanceNumbered does not reject.
    if (session.instances.empty()) {
        reason = "the scene holds no master instance";
        return false;
    }
    MasterInstance *master = nullptr;
    // No number means the last instance. With three in the scene, "remove-master" takes number 3,
    // index 2, while "remove-master 2" takes index 1.
    if (!instanceNumbered(session, instance == 0 ? session.instances.size() : static_cast<size_t>(instance), master,
                          reason))
        return false;
    return asStep(player, "Remove master", [&] {
        session.removeMaster(master);
        return true;
    });
}

bool OpenStep::parse(const Words &args, std::string &reason) { return instanceArgument(args, instance, reason); }

bool OpenStep::play(SessionPlayer &player, std::string &reason) const {
    MasterInstance *master = nullptr;
    if (!instanceNumbered(player.session(), static_cast<size_t>(instance), master, reason)) return false;
    // An LWError is a C string, null on success, so a non-null value is both the sign of failure
    // and the text to show.
    if (LWError failure = player.session().openOptions(master)) {
        reason = std::string("the options entry failed: ") + failure;
        return false;
    }
    return true;
}

bool CloseStep::parse(const Words &args, std::string &reason) { return noArguments(args, reason); }

bool CloseStep::play(SessionPlayer &player, std::string &reason) const { return player.session().closePanel(reason); }

bool PressStep::parse(const Words &args, std::string &reason) {
    // The count is tested first, so args[0] is read only when it exists.
    return argumentCount(args, 1, 1, reason) && controlArgument(args[0], control, reason);
}

bool PressStep::play(SessionPlayer &player, std::string &reason) const {
    // The control is looked up at play, on the panel as it then stands. If it is not found, the &&
    // below stops before its label is read and before a history step is opened.
    Control *found = player.session().control(control, reason);
    return found != nullptr &&
           asStep(player, "Press " + found->label, [&] { return player.session().press(*found, reason); });
}

bool TypeStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 2, 2, reason) || !controlArgument(args[0], control, reason)) return false;
    // The text is kept exactly as given. Whether the control accepts it is found out in play, by
    // typeIntoControl.
    text = args[1];
    return true;
}

bool TypeStep::play(SessionPlayer &player, std::string &reason) const {
    Control *found = player.session().control(control, reason);
    return found != nullptr &&
           asStep(player, "Type " + found->label, [&] { return typeIntoControl(*found, text, reason); });
}

bool ToggleStep::parse(const Words &args, std::string &reason) {
    return argumentCount(args, 1, 1, reason) && controlArgument(args[0], control, reason);
}

bool ToggleStep::play(SessionPlayer &player, std::string &reason) const {
    Control *found = player.session().control(control, reason);
    return found != nullptr &&
           asStep(player, "Toggle " + found->label, [&] { return player.session().toggle(*found, reason); });
}

bool AnswerColorStep::parse(const Words &args, std::string &reason) {
    // "cancel" returns before colour is assigned, so play hands over the member's initial value.
    // Any other single word falls through to the count check, which asks for three.
    if (args.size() == 1 && args[0] == "cancel") return true;
    Rgb chosen;
    if (!argumentCount(args, 3, 3, reason) || !colourArgument(args, 0, chosen, reason)) return false;
    colour = chosen;
    return true;
}

bool AnswerColorStep::play(SessionPlayer &player, std::string &) const {
    // This only leaves the answer with the player; nothing is pressed here.
    player.answerColourPicker(colour);
    return true;
}

bool AnswerFileStep::parse(const Words &args, std::string &reason) {
    // "cancel" leaves path empty, which play turns into an empty answer. A file of exactly that
    // name therefore cannot be given as a single bare word.
    if (args.size() == 1 && args[0] == "cancel") return true;
    std::string given;
    if (!outputPathArgument(args, given, reason)) return false;
    path = given;
    return true;
}

bool AnswerFileStep::play(SessionPlayer &player, std::string &reason) const {
    std::string written;
    // Only a given path is resolved, and a failure here returns before any answer is handed over.
    if (path && !player.outputPath(*path, written, reason)) return false;
    player.answerFileRequester(path ? std::optional<std::string>(written) : std::nullopt);
    return true;
}

bool MouseStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 3, 3, reason)) return false;
    if (args[0] == "down")
        action = MouseAction::Down;
    else if (args[0] == "move")
        action = MouseAction::Move;
    else if (args[0] == "up")
        action = MouseAction::Up;
    else {
        reason = "the mouse action must be down, move or up, not " + quotedText(args[0]);
        return false;
    }
    return pointArgument(args, 1, at, reason);
}

// What a press, the moves and the release do is one step.
bool MouseStep::play(SessionPlayer &player, std::string &reason) const {
    Session &session = player.session();
    // asStep cannot be used, as the history step has to span several script steps: it opens at
    // "mouse down", takes in the moves and closes at "mouse up". It opens before the event is sent
    // so that changes made by the press itself are included.
    if (action == MouseAction::Down && session.shownPanel() != nullptr) session.beginStep(kPanelDragStep);
    bool done = session.mouse(action, at.x, at.y, reason);
    // Closed after the release has been handled, so its changes still count, and closed even if
    // the event reported a failure.
    if (action == MouseAction::Up) session.endStep();
    return done;
}

bool DragStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 4, 5, reason)) return false;
    if (!pointArgument(args, 0, from, reason) || !pointArgument(args, 2, to, reason)) return false;
    // The lower bound of 1 matters: play divides by the number of moves. Without a fifth word the
    // initial value stays.
    return args.size() < 5 || integerArgument(args[4], 1, 1000, "the number of moves", moves, reason);
}

// Pressed at the start, moved in equal steps, released at the end; a panel
// that closes on the way gets no more events.
bool DragStep::play(SessionPlayer &player, std::string &reason) const {
    Panel *panel = player.shownPanel(reason);
    if (panel == nullptr) return false;
    // The panel's ID is kept because handling an event may close the panel. Looking the ID up
    // again before each further event shows whether the pointer may still be used.
    LWPanelID id = panelID(panel);
    return asStep(player, kPanelDragStep, [&] {
        mouseButton(*panel, true, from.x, from.y);
        // The count starts at 1 because the press was already at the start, and the last move
        // lands exactly on the end. From 10 to 50 in 4 moves gives 20, 30, 40 and 50. Multiplying
        // comes before dividing, as i / moves alone would be 0 until the last move.
        for (int i = 1; i <= moves && panelFromID(id) != nullptr; ++i)
            mouseMove(*panel, from.x + (to.x - from.x) * i / moves, from.y + (to.y - from.y) * i / moves);
        if (panelFromID(id) != nullptr) mouseButton(*panel, false, to.x, to.y);
        // A panel that closed on the way is not a failure: the drag still counts as done.
        return true;
    });
}

bool KeyStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 2, 2, reason)) return false;
    if (args[0] != "down" && args[0] != "up") {
        reason = "the key action must be down or up, not " + quotedText(args[0]);
        return false;
    }
    // The word is known to be "down" or "up" by now, so anything but "down" means up.
    down = args[0] == "down";
    static const struct {
        const char *name;
        uint32_t code;
    } keys[] = {{"shift", LWK_SHIFT}, {"ctrl", LWK_CTRL}, {"alt", LWK_ALT}};
    // The names are compared exactly, so "Shift" is refused. Falling out of the loop means that no
    // entry matched.
    for (const auto &entry : keys)
        if (args[1] == entry.name) {
            key = entry.code;
            return true;
        }
    reason = "the key must be ctrl, alt or shift, not " + quotedText(args[1]);
    return false;
}

bool KeyStep::play(SessionPlayer &player, std::string &reason) const { return player.session().key(down, key, reason); }

bool ExportStep::parse(const Words &args, std::string &reason) { return outputPathArgument(args, path, reason); }

// "Export" pressed with the next file requester answered by the path; the
// module's error messages make the step fail.
bool ExportStep::play(SessionPlayer &player, std::string &reason) const {
    Session &session = player.session();
    // The button and the output path are both settled before an answer is prepared, so a failure
    // in either leaves no answer behind.
    Control *button = session.control(ControlRef{kExportLabel, 0}, reason);
    if (button == nullptr) return false;
    std::string written;
    if (!player.outputPath(path, written, reason)) return false;
    // Remembers where the new messages will start. With 5 messages already there, the loop below
    // begins at index 5, so an error from an earlier step does not fail this one.
    size_t before = session.messages.size();
    // The answer has to be in place before the press, because the requester is expected to open
    // while the press is being handled.
    player.answerNextFileRequester(written);
    pressControl(*button);
    // True when the press never took the answer. Taking it back also keeps it from being given to
    // a requester that some later step opens. This is tested before the messages, so in that case
    // the reason is the missing request.
    if (player.withdrawUntakenAnswer(written)) {
        reason = "pressing \"Export\" asked for no file";
        return false;
    }
    // The first new error decides the reason; messages of other kinds do not stop the export from
    // being reported.
    for (size_t i = before; i < session.messages.size(); ++i)
        if (session.messages[i].kind == "error") {
            reason = "the export failed: " + session.messages[i].text;
            return false;
        }
    player.reported("picker exported: " + written);
    return true;
}

bool SnapshotStep::parse(const Words &args, std::string &reason) { return outputPathArgument(args, path, reason); }

bool SnapshotStep::play(SessionPlayer &player, std::string &reason) const {
    // A panel must be shown. It is checked before the path, so without one nothing is written.
    Panel *panel = player.shownPanel(reason);
    if (panel == nullptr) return false;
    std::string written;
    if (!player.outputPath(path, written, reason)) return false;
    if (!writePng(panel->framebuffer, written, reason)) return false;
    player.reported("panel written: " + written);
    return true;
}

bool DisplayStep::parse(const Words &args, std::string &reason) {
    // Both sizes share one range, 1 to 100000, and one wording in the reason. The height is read
    // only once the width is accepted.
    return argumentCount(args, 2, 2, reason) && integerArgument(args[0], 1, 100000, "a display size", width, reason) &&
           integerArgument(args[1], 1, 100000, "a display size", height, reason);
}

bool DisplayStep::play(SessionPlayer &player, std::string &) const {
    player.session().screen.setDisplaySize(width, height);
    return true;
}

bool ClickPickerStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 2, 3, reason)) return false;
    if (args.size() == 3 && args[2] != "shift") {
        reason = "the word after the name must be \"shift\", not " + quotedText(args[2]);
        return false;
    }
    tab = args[0];
    name = args[1];
    // A third word has already been checked to be "shift", so the count alone tells whether it was
    // given.
    shift = args.size() == 3;
    return true;
}

bool ClickPickerStep::play(SessionPlayer &player, std::string &reason) const {
    PickerFile picker;
    // currentPicker fills picker, and the click needs it filled, so the order of the two calls
    // matters; a failure in the first skips the click.
    return currentPicker(player.session(), picker, reason) &&
           clickPickerButton(player.session(), picker, tab, name, shift, reason);
}

bool MoveItemStep::parse(const Words &args, std::string &reason) {
    return namedPlaceArgument(args, name, x, y, reason);
}

bool MoveItemStep::play(SessionPlayer &player, std::string &reason) const {
    const Item *item = player.session().itemNamed(name);
    if (item == nullptr) {
        reason = "the scene has no item named " + quotedText(name);
        return false;
    }
    // As in the Schematic view, a locked item cannot be dragged.
    if ((item->flags & LWITEMF_LOCKED) != 0) {
        reason = quotedText(name) + " is locked";
        return false;
    }
    // The ID is copied out so that the change works from it and does not rely on the item pointer
    // while the scene is being altered.
    uint32_t id = item->id;
    return asStep(player, "Move " + name, [&] { return player.session().moveItem(id, x, y); });
}

namespace {

// The item of that name, or the reason there is none.
const Item *namedItem(SessionPlayer &player, const std::string &name, std::string &reason) {
    const Item *item = player.session().itemNamed(name);
    if (item == nullptr) reason = "the scene has no item named " + quotedText(name);
    return item;
}

// The IDs of the named items, in order, or the reason for the first name
// that no item has.
bool namedItems(SessionPlayer &player, const std::vector<std::string> &names, std::vector<uint32_t> &ids,
                std::string &reason) {
    // A name given twice puts its ID in the list twice. On failure the IDs found so far stay in
    // the list, so callers must drop it, as they do by returning at once.
    for (const std::string &name : names) {
        const Item *item = namedItem(player, name, reason);
        if (item == nullptr) return false;
        ids.push_back(item->id);
    }
    return true;
}

// The number after an option word: "--scale 2".
bool numberOption(const Words &args, size_t at, double &value, std::string &reason) {
    // Catches an option that is the last word, before the word after it is read.
    if (at + 1 >= args.size()) {
        reason = args[at] + " needs a number after it";
        return false;
    }
    const std::string &word = args[at + 1];
    const char *end = word.data() + word.size();
    // from_chars ignores the locale and skips no leading spaces or plus sign. It reads "-1.5" and
    // "1e3", but stops at the x of "2x", which the test for the end then refuses.
    auto [stop, result] = std::from_chars(word.data(), end, value, std::chars_format::general);
    // "inf" and "nan" are read without an error, so isfinite has to turn them away. A number too
    // large for a double comes back with an error code instead.
    if (word.empty() || result != std::errc() || stop != end || !std::isfinite(value)) {
        reason = args[at] + " must be followed by a decimal number, not " + quotedText(word);
        return false;
    }
    return true;
}

} // namespace

bool ArrangeFromViewStep::parse(const Words &args, std::string &reason) {
    // Only the view is required; SIZE_MAX means no upper limit. With no names, play passes an
    // empty ID list on to arrangeFromView.
    if (!argumentCount(args, 1, SIZE_MAX, reason)) return false;
    if (!arrangeViewNamed(args[0], view)) {
        reason = "the view must be front, side or top, not " + quotedText(args[0]);
        return false;
    }
    // Names and options may come in any order, and a repeated option overwrites the earlier value.
    // Only the exact words "--scale" and "--frame" are options; any other word is taken as an item
    // name.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--scale" && args[i] != "--frame") {
            names.push_back(args[i]);
            continue;
        }
        double value = 0;
        if (!numberOption(args, i, value, reason)) return false;
        // Only the scale must be above zero; a frame may be zero or negative.
        if (args[i] == "--scale" && value <= 0) {
            reason = "--scale must be positive, not " + boundedText(args[i + 1]);
            return false;
        }
        (args[i] == "--scale" ? options.scale : options.frame) = value;
        // Steps over the number just read. In "front Lamp --scale 2 Key" the option is at index 2
        // and its number at 3, so the loop goes on at 4 with Key; otherwise "2" would be taken as
        // a name.
        i += 1;
    }
    return true;
}

bool ArrangeFromViewStep::play(SessionPlayer &player, std::string &reason) const {
    std::vector<uint32_t> ids;
    if (!namedItems(player, names, ids, reason)) return false;
    return asStep(player, "Arrange from view",
                  [&] { return player.session().arrangeFromView(view, ids, options, reason); });
}

bool MirrorItemsStep::parse(const Words &args, std::string &reason) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--axis") {
            names.push_back(args[i]);
            continue;
        }
        double value = 0;
        if (!numberOption(args, i, value, reason)) return false;
        axis = value;
        i += 1;
    }
    // The names are counted, not the arguments, so "--axis 1" alone is refused. The call on the
    // empty list is there to fill in the reason, and play may then rely on names.front().
    return names.empty() ? argumentCount(names, 1, SIZE_MAX, reason) : true;
}

bool MirrorItemsStep::play(SessionPlayer &player, std::string &reason) const {
    std::vector<uint32_t> ids;
    if (!namedItems(player, names, ids, reason)) return false;
    // Filled by mirrorItems inside the step; its summary is reported only when the mirroring
    // succeeded.
    MirrorReport report;
    if (!asStep(player, "Mirror " + names.front(),
                [&] { return mirrorItems(player.session(), ids, axis, report, reason); }))
        return false;
    player.reported(mirrorSummary(report));
    return true;
}

bool AddNullStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 1, 2, reason)) return false;
    name = args[0];
    if (args.size() == 2) parent = args[1];
    return true;
}

bool AddNullStep::play(SessionPlayer &player, std::string &reason) const {
    const Item *above = parent ? namedItem(player, *parent, reason) : nullptr;
    // A null above can mean that no parent was asked for or that the named one was not found. Only
    // the second is a failure.
    if (parent && above == nullptr) return false;
    uint32_t added = 0;
    // Parent ID 0 stands for no parent. The new item's ID comes back in added, which the step does
    // not use further.
    return asStep(player, "Add null " + name,
                  [&] { return player.session().addNull(name, above != nullptr ? above->id : 0, added, reason); });
}

bool RenameItemStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 2, 2, reason)) return false;
    name = args[0];
    newName = args[1];
    return true;
}

bool RenameItemStep::play(SessionPlayer &player, std::string &reason) const {
    const Item *item = namedItem(player, name, reason);
    // An unknown name stops here, before a history step is opened.
    return item != nullptr &&
           asStep(player, "Rename " + name, [&] { return player.session().renameItem(item->id, newName, reason); });
}

bool DeleteItemsStep::parse(const Words &args, std::string &reason) { return namesArgument(args, false, names, reason); }

bool DeleteItemsStep::play(SessionPlayer &player, std::string &reason) const {
    std::vector<uint32_t> ids;
    if (!namedItems(player, names, ids, reason)) return false;
    return asStep(player, "Delete " + names.front(), [&] { return player.session().deleteItems(ids, reason); });
}

bool ParentItemStep::parse(const Words &args, std::string &reason) {
    if (!argumentCount(args, 2, 2, reason)) return false;
    name = args[0];
    // "none" leaves parent unset, which play passes on as ID 0, to leave the item without a
    // parent. An item that is itself called "none" cannot be named as the parent here.
    if (args[1] != "none") parent = args[1];
    return true;
}

bool ParentItemStep::play(SessionPlayer &player, std::string &reason) const {
    const Item *item = namedItem(player, name, reason);
    if (item == nullptr) return false;
    // Copied before the parent is looked up, so the change needs only the ID and not the first
    // pointer.
    uint32_t id = item->id;
    const Item *above = parent ? namedItem(player, *parent, reason) : nullptr;
    if (parent && above == nullptr) return false;
    return asStep(player, "Parent " + name,
                  [&] { return player.session().parentItem(id, above != nullptr ? above->id : 0, reason); });
}

namespace {

// undo, redo: as the user presses Ctrl+Z or Ctrl+Shift+Z; it fails when
// there is nothing to undo or redo.
struct UndoStep final : ScriptStep {
    bool redo = false;
    bool parse(const Words &args, std::string &reason) override { return noArguments(args, reason); }
    bool play(SessionPlayer &player, std::string &reason) const override {
        // Not wrapped in asStep: undo and redo move through the history and must not add a step of
        // their own.
        return redo ? player.session().redo(reason) : player.session().undo(reason);
    }
};

// settings-to-tabs [TAB...]: the current tab's settings given to the tabs
// named (a number 1.. is a tab's place in the list), or to every other tab.
struct SettingsToTabsStep final : ScriptStep {
    std::vector<TabPick> tabs;
    bool parse(const Words &args, std::string &reason) override {
        for (const std::string &word : args) {
            TabPick pick;
            // A word made only of digits is a place, anything else a name, so "2b" and "-1" are
            // names. A tab whose name is all digits can be reached only by its place.
            bool number = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
            if (!number)
                pick.name = word;
            else if (!integerArgument(word, 1, kMaxInstance, "a tab's place", pick.index, reason))
                return false;
            else
                pick.index -= 1;
            // A place is stored counting from 0, so "3" becomes index 2, while "0" has been
            // refused by the range above. With no words at all the list stays empty, which stands
            // for every other tab.
            tabs.push_back(std::move(pick));
        }
        return true;
    }
    bool play(SessionPlayer &player, std::string &reason) const override {
        TabSettingsReport report;
        if (!asStep(player, "Settings to all tabs",
                    [&] { return settingsToTabs(player.session(), tabs, report, reason); }))
            return false;
        player.reported(report.summary);
        return true;
    }
};

// Undo and redo share one type. The flag is set here because parse takes no arguments and never
// touches it.
std::unique_ptr<ScriptStep> makeRedo() {
    auto step = std::make_unique<UndoStep>();
    step->redo = true;
    return step;
}

// Gives each step type a maker of the same signature as the handwritten ones, so that the table
// can hold them all alike.
template <typename Step> std::unique_ptr<ScriptStep> make() { return std::make_unique<Step>(); }

std::unique_ptr<ScriptStep> makeAddToSelection() {
    auto step = std::make_unique<SelectStep>();
    // Set before the step is handed out, since SelectStep::parse already reads it to decide how
    // the names are read.
    step->add = true;
    return step;
}

} // namespace

const std::vector<StepEntry> &scriptSteps() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. Each entry holds the script word, its usage text and a maker that returns a new
    // step. The usage text is not derived from parse, so a change to a step's arguments must be
    // made in both places.
    static const std::vector<StepEntry> table = {
        {"load", "load SCENE", make<LoadStep>},
        {"save", "save SCENE [text|binary]", make<SaveStep>},
        {"select", "select NAME... | select none", make<SelectStep>},
        {"add-to-selection", "add-to-selection NAME...", makeAddToSelection},
        {"add-master", "add-master", make<AddMasterStep>},
        {"remove-master", "remove-master [N]", make<RemoveMasterStep>},
        {"open", "open [N]", make<OpenStep>},
        {"close", "close", make<CloseStep>},
        {"press", "press LABEL[#N]", make<PressStep>},
        {"type", "type LABEL[#N] TEXT", make<TypeStep>},
        {"toggle", "toggle LABEL[#N]", make<ToggleStep>},
        {"answer-color", "answer-color R G B | answer-color cancel", make<AnswerColorStep>},
        {"answer-file", "answer-file PATH | answer-file cancel", make<AnswerFileStep>},
        {"mouse", "mouse down|move|up X Y", make<MouseStep>},
        {"drag", "drag X1 Y1 X2 Y2 [MOVES]", make<DragStep>},
        {"key", "key down|up ctrl|alt|shift", make<KeyStep>},
        {"export", "export OUT.xml", make<ExportStep>},
        {"snapshot", "snapshot OUT.png", make<SnapshotStep>},
        {"display", "display WIDTH HEIGHT", make<DisplayStep>},
        {"click-picker", "click-picker TAB NAME [shift]", make<ClickPickerStep>},
        {"move-item", "move-item NAME X Y", make<MoveItemStep>},
        {"arrange-from-view", "arrange-from-view front|side|top [NAME...] [--scale S] [--frame F]",
         make<ArrangeFromViewStep>},
        {"mirror-items", "mirror-items NAME... [--axis X]", make<MirrorItemsStep>},
        {"add-null", "add-null NAME [PARENT]", make<AddNullStep>},
        {"rename-item", "rename-item NAME NEW", make<RenameItemStep>},
        {"delete-items", "delete-items NAME...", make<DeleteItemsStep>},
        {"parent-item", "parent-item NAME PARENT|none", make<ParentItemStep>},
        {"settings-to-tabs", "settings-to-tabs [TAB...]", make<SettingsToTabsStep>},
        {"undo", "undo", make<UndoStep>},
        {"redo", "redo", makeRedo},
    };
    return table;
}

} // namespace emu
