// The Picker pane of the page: the picker an animator would get, shown
// beside the Schematic. By default it is the open editor's picker as its
// Export would write it now; the page may instead open an exported file
// from the content directory. A click on one of its buttons runs the
// button's `selectByName` in the session. Session thread only.
//
// An export runs the module's Export into a file and reads it back, so the
// pane does not export on every change: it tells when its inputs moved on
// (stale), and its owner exports when the session has a moment for it.
#pragma once

#include <cstdint>
#include <string>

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

    // What the open editor's export is made of: the pickers the instances
    // save, the panel it is exported from, and the items' names and
    // Schematic places (through the view's item generation). No panel: no
    // editor with a picker is open.
    struct Inputs {
        std::string pickers;
        const Panel *panel = nullptr;
        int width = 0, height = 0;
        uint64_t items = 0;
        bool operator==(const Inputs &) const = default;
    };
    static Inputs inputs(const Session &host, const SessionView &view);

    // Whether the pane shows the editor's picker and `now` differs from what
    // it was last exported from.
    bool stale(const Inputs &now) const;
    // Brings the pane up to `now`: nothing to show without an editor, and,
    // when stale and `exportNow`, the editor's picker exported again. A file
    // opened by the page stays as read. Messages the module shows while
    // exporting are not kept (the export is the pane's, not the user's).
    void follow(Session &host, const Inputs &now, bool exportNow);

    // Shows the file `name` of `contentDir` (confined to it, bounded, a
    // regular file); an empty name returns to the open editor's picker.
    // False with `message` for the page; the pane is then unchanged.
    bool open(const std::string &contentDir, const std::string &name, std::string &message);

    // A click on button `button` of tab `tab` of what the pane shows last:
    // its `selectByName`, replacing the selection or, with `add`, adding to
    // it. False with `message` when there is no such button.
    bool click(Session &host, int tab, int button, bool add, std::string &message);

    // The "picker" of the state as JSON text: null while there is nothing to
    // show, else its source, tabs and buttons, each button marked "broken"
    // when its name is empty or no scene item has it.
    std::string state(const SessionView &view) const;

    // Grows whenever what state() shows may have changed.
    uint64_t generation() const { return generation_; }
    // How many exports the pane ran.
    uint64_t exports() const { return exports_; }

  private:
    void runExport(Session &host, const Inputs &now);
    void clear();

    std::string file_;   // the opened file, relative to the content directory; empty: the editor's
    Inputs exported_;    // what the last export was made of
    bool exportedAny_ = false;
    std::string error_;  // why there is no picker to show
    bool shown_ = false; // whether picker_ holds something to show
    PickerFile picker_;
    uint64_t generation_ = 0;
    uint64_t exports_ = 0;
    std::string folder_; // where the exports are written, made at the first
};

} // namespace emu
