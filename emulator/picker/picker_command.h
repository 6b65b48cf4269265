// The one command a picker button runs, `selectByName "NAME"`, as the file
// holds it and as the picker tool sends it to Layout.
#pragma once

#include <string>
#include <string_view>

namespace emu {

// `text` without the blanks (space, tab, CR, LF) at either end, as the
// picker file's attribute values and the command are read.
std::string_view trimBlanks(std::string_view text);

// The name a command selects: blanks around the command and its name are
// allowed, and the quotes may be left out of a name without blanks. False
// with `reason` for any other command text.
bool selectByNameTarget(std::string_view command, std::string &name, std::string &reason);

} // namespace emu
