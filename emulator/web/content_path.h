// File names the page sends, confined to the content directory: relative,
// without "..", and not leaving the directory through a symbolic link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emu {

// The path of `name` under `contentDir` in `full`; false with `message` (for
// the page) when the name is empty, absolute, holds "..", a backslash or a
// NUL, or resolves outside the directory.
bool confinedPath(const std::string &contentDir, std::string_view name, std::string &full, std::string &message);

// The `.lws` and `.lwsb` regular files under `contentDir`, relative to it with
// `/` between folders, sorted; symbolic links are not followed and at most
// `limit` names are listed.
std::vector<std::string> listSceneFiles(const std::string &contentDir, size_t limit = 1000);

} // namespace emu
