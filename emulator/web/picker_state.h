// The Picker pane of the page: the picker an animator would get, shown
// beside the Schematic. While an editor is open it is the editor's picker as
// its Export would write it now, with the editor's current tab; without one
// it is the picker of the instance the page chose (the first by default),
// exported through the editor as `tessarune export` does; the page may
// instead open an exported file from the content directory. A click on one
// of its buttons runs the button's `selectByName` in the session. Session
// thread only.
//
// An export runs the module's Export into a file and reads it back, so the
// pane does not export on every change: it tells when its inputs moved on
// (stale), and its owner exports when the session has a moment for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picker/picker_file.h"

namespace emu {

class Session;
class SessionView;
struct Panel;

class PickerPane {
  public:
    PickerPane() = default;
    ~PickerPane();
    PickerPane(const PickerPane &) = delete;
    PickerPane &operator=(const PickerPane &) = delete;

    // What an export is made of: the pickers the instances save, which of
    // the instances are the module's (by index), the open editor's panel
    // (null without one), and the items' names and Schematic places (through
    // the view's item generation).
    struct Inputs {
        std::string pickers;
        std::vector<bool> modules;
        const Panel *panel = nullptr;
        int width = 0, height = 0;
        uint64_t items = 0;
        bool operator==(const Inputs &) const = default;
    };
    static Inputs inputs(const Session &host, const SessionView &view);

    // Whether the pane shows an instance's picker and `now` (or the instance
    // shown) differs from what it was last exported from.
    bool stale(const Inputs &now) const;
    // Brings the pane up to `now`: the editor's current tab followed, and,
    // when stale and `exportNow`, the picker exported again (the open
    // editor's, else the chosen instance's). A file opened by the page stays
    // as read. Messages the module shows while exporting are not kept (the
    // export is the pane's, not the user's).
    void follow(Session &host, const Inputs &now, bool exportNow);

    // The editor is about to be opened on instance `instance` (1 is the
    // first): while none is open, that is the instance it will show.
    void openingEditor(const Session &host, int instance);

    // Shows the file `name` of `contentDir` (confined to it, bounded, a
    // regular file), or with `instance` (1 is the first) that instance's
    // picker whenever no editor is open; neither returns to the open
    // editor's picker, or the first instance's. False with `message` for
    // the page; the pane is then unchanged.
    bool open(const Session &host, const std::string &contentDir, const std::string &name, int instance,
              std::string &message);

    // A click on button `button` of tab `tab` of what the pane shows last:
    // its `selectByName`, replacing the selection or, with `add`, adding to
    // it. False with `message` when there is no such button.
    bool click(Session &host, int tab, int button, bool add, std::string &message);

    // The "picker" of the state as JSON text: null while there is nothing to
    // show, else its source, the instance it is of, tabs and buttons (each
    // button marked "broken" when its name is empty or no scene item has
    // it) and the editor's current tab.
    std::string state(const SessionView &view) const;

    // Grows whenever what state() shows may have changed.
    uint64_t generation() const { return generation_; }
    // How many exports the pane ran.
    uint64_t exports() const { return exports_; }

  private:
    // What an export shows: the open editor, else an instance (1 is the first).
    struct Source {
        bool editor = false;
        size_t instance = 0;
        bool operator==(const Source &) const = default;
    };
    // The open editor's tab list as drawn: the names of its visible rows,
    // and the current tab's name (the highlighted row's, else the name
    // field's).
    struct EditorTabs {
        std::vector<std::string> visible;
        std::optional<std::string> current;
        bool operator==(const EditorTabs &) const = default;
    };
    Source sourceFor(const Inputs &now) const;
    void runExport(Session &host, const Inputs &now, const Source &source);
    void clear();
    // The index in what the pane shows of the editor's current tab; -1 when
    // it is not found there.
    int editorTab() const;

    std::string file_;   // the opened file, relative to the content directory; empty: an instance's
    size_t chosen_ = 0;  // the instance shown without an editor (1 is the first); 0: the first
    size_t editorInstance_ = 0; // the instance the open editor was opened on; 0: not known
    Inputs exported_;    // what the last export was made of
    Source exportedSource_;
    bool exportedAny_ = false;
    std::string error_;  // why there is no picker to show
    bool shown_ = false; // whether picker_ holds something to show
    PickerFile picker_;
    EditorTabs editorTabs_;
    uint64_t generation_ = 0;
    uint64_t buttonsGeneration_ = 0; // grows as generation_ does, but for the editor's current tab
    mutable std::string buttonsText_; // the tabs and buttons as state() last wrote them, and for what
    mutable uint64_t buttonsTextGeneration_ = UINT64_MAX;
    mutable uint64_t buttonsTextNames_ = UINT64_MAX;
    uint64_t exports_ = 0;
    std::string folder_; // where the exports are written, made at the first
};

} // namespace emu
