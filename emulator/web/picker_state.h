// The Picker pane of the page: the picker an animator would get, shown
// beside the Schematic. By default it is the open editor's picker as its
// Export would write it now, exported again whenever the picker or an item
// of the scene changed; the page may instead open an exported file from the
// content directory. A click on one of its buttons runs the button's
// `selectByName` in the session. Session thread only.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "picker/picker_file.h"

namespace emu {

class Session;

class PickerPane {
  public:
    // Exports the open editor's picker again when anything it depends on
    // changed since the last export; a file opened by the page stays as
    // read. Messages the module shows while exporting are not kept (the
    // export is the pane's, not the user's).
    void refresh(Session &host);

    // Shows the file `name` of `contentDir` (confined to it, bounded, a
    // regular file); an empty name returns to the open editor's picker.
    // False with `message` for the page; the pane is then unchanged.
    bool open(const std::string &contentDir, const std::string &name, std::string &message);

    // A click on button `button` of tab `tab` of what the pane shows last:
    // its `selectByName`, replacing the selection or, with `add`, adding to
    // it. False with `message` when there is no such button.
    bool click(Session &host, int tab, int button, bool add, std::string &message);

    // The "picker" of the state: null while there is nothing to show, else
    // its source, tabs and buttons, each button marked "broken" when its
    // name is empty or no scene item has it.
    nlohmann::json state(const Session &host) const;

  private:
    std::string file_;   // the opened file, relative to the content directory; empty: the editor's
    std::string key_;    // what the last export depended on
    std::string error_;  // why there is no picker to show
    bool shown_ = false; // whether picker_ holds something to show
    PickerFile picker_;
};

} // namespace emu
