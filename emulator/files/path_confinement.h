// Keeping the paths a front end is given inside one folder: a session
// script's output folder, the browser server's content directory. A path is
// taken relative to the folder and refused when it is absolute or climbs out
// of it with "..". A path about to be written is also followed through the
// links on disk, as the write would follow them, and refused when it then
// leads outside the folder: a link inside it does not open the rest of the
// disk to a script.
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

// `confinedPath` for a file about to be written, also refused when the path
// as the disk resolves it (every link on the way, a last part that is a link
// included) leads outside `root` or to `root` itself. Parts that do not
// exist yet are taken as written. `full` is still `root` joined with
// `relative`, as the user wrote it; `folder` names `root` in the reason.
bool confinedWritePath(const std::string &root, std::string_view relative, const std::string &folder,
                       std::string &full, std::string &reason);

} // namespace emu
