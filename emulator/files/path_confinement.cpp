// The path check shared by every front end that takes file names.
#include "files/path_confinement.h"

#include <filesystem>

#include "files/input_limits.h"

namespace emu {

bool staysInside(std::string_view relative, const std::string &folder, std::string &reason) {
    if (relative.empty()) {
        reason = "the path is empty";
        return false;
    }
    std::filesystem::path given{std::string(relative)};
    // Built by appending: GCC 12 at -O3 warns wrongly about "..." + std::string.
    auto refuse = [&](const char *why, const char *after) {
        reason.assign(1, '"').append(quotedWord(relative)).append(why).append(folder).append(after);
        return false;
    };
    if (given.is_absolute() || given.has_root_name())
        return refuse("\" is an absolute path; paths are taken inside ", "");
    for (const std::filesystem::path &part : given)
        if (part == "..") return refuse("\" climbs out of ", " with \"..\"");
    return true;
}

bool confinedPath(const std::string &root, std::string_view relative, std::string &full, std::string &reason) {
    if (!staysInside(relative, root, reason)) return false;
    full = (std::filesystem::path(root) / std::string(relative)).string();
    return true;
}

} // namespace emu
