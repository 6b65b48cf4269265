// Keeping the paths a front end is given inside one folder: a session
// script's output folder, the browser server's content directory. A path is
// taken relative to the folder and refused when it is absolute or climbs out
// of it with "..". This is a check of the words of the path: the folder is
// the user's own, and links inside it are theirs to make.
#pragma once

#include <string>
#include <string_view>

namespace emu {

// The path of `relative` inside `root` in `full`; false with `reason` when
// it is empty, absolute, or has a ".." part.
bool confinedPath(const std::string &root, std::string_view relative, std::string &full, std::string &reason);

// The same check where the folder is not known yet (a script read before it
// is given its output folder): `folder` names it in the reason.
bool staysInside(std::string_view relative, const std::string &folder, std::string &reason);

} // namespace emu
