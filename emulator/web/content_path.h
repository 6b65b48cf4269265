// File names the page sends, confined to the content directory: the shared
// check of the path's words (relative, no ".."), and on top of it, since the
// page may come from anywhere the token went, no way out through a symbolic
// link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emu {

// The path of `name` under `contentDir` in `full`; false with `message` (for
// the page) when the name is empty, absolute, holds "..", a backslash or a
// NUL, or resolves outside the directory.
bool contentFilePath(const std::string &contentDir, std::string_view name, std::string &full, std::string &message);

// The `.lws` and `.lwsb` regular files under `contentDir`, relative to it with
// `/` between folders, sorted; symbolic links are not followed and at most
// `limit` names are listed.
std::vector<std::string> listSceneFiles(const std::string &contentDir, size_t limit = 1000);

} // namespace emu
