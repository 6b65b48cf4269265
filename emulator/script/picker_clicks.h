// The picker in use, as the animator meets it in the picker tool: the file
// the editor would export at this moment, a click on one of its buttons,
// and which buttons show their item selected.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "picker/picker_file.h"
#include "session/session.h"

namespace emu {

// The export of the open editor's picker, else of the scene's first
// Tessarune instance (its editor opened for the export and closed again),
// read back as the picker tool reads it. False with `error` when the scene
// holds no Tessarune instance or the export fails.
bool currentPicker(Session &session, PickerFile &picker, std::string &error);

// A click on the button of item NAME in tab TAB: its `selectByName`
// command, which replaces Layout's selection, or adds to it with Shift
// held. False with `error` when the picker has no such tab or button; a
// name no scene item has is no error here (Layout shows a message).
bool clickPickerButton(Session &session, const PickerFile &picker, const std::string &tab, const std::string &name,
                       bool shift, std::string &error);

// The names of the items in Layout's selection: a picker shows their
// buttons in their selection colour.
std::unordered_set<std::string> selectedNames(const Scene &scene);

} // namespace emu
