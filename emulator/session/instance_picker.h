// The picker of one master instance, taken from the module as Layout would
// see it: what its save function writes, and the file its editor's Export
// button writes at this moment.
#pragma once

#include <functional>
#include <string>

#include "picker/stored_picker.h"
#include "session/session.h"

namespace emu {

// The character name, tab names and item IDs the instance saves, taken as
// its save function writes them (as the scene's text form would read back).
StoredPicker storedPicker(MasterInstance &master);

// Presses "Export" of the editor panel with the requester answered by a
// temporary file and calls `read` with the file's path before the file is
// removed. When the editor panel is shown, its own picker is exported
// (`master` is not used); otherwise the editor is opened on `master` for
// the export and closed again. The module's export directory is left as it
// was. False with `error` when the module showed an error or wrote nothing,
// or when `read` answers false (with `error` set by it). The file is written
// into a new temporary folder, or into `folder` when one is given (a caller
// that exports often keeps one folder); either way it is gone afterwards.
bool readExport(Session &session, MasterInstance &master, const std::function<bool(const std::string &path)> &read,
                std::string &error, const std::string &folder = {});

// The same, handing back the file's bytes.
bool exportedPicker(Session &session, MasterInstance &master, std::string &bytes, std::string &error,
                    const std::string &folder = {});

} // namespace emu
