// The path check shared by every front end that takes file names.
#include "files/path_confinement.h"

#include <filesystem>

#include "files/input_limits.h"

namespace emu {

bool confinedPath(const std::string &root, std::string_view relative, std::string &full, std::string &reason) {
    if (relative.empty()) {
        reason = "the path is empty";
        return false;
    }
    std::filesystem::path given{std::string(relative)};
    if (given.is_absolute() || given.has_root_name()) {
        reason = "\"" + quotedWord(relative) + "\" is an absolute path; paths are taken inside " + root;
        return false;
    }
    for (const std::filesystem::path &part : given)
        if (part == "..") {
            reason = "\"" + quotedWord(relative) + "\" climbs out of " + root + " with \"..\"";
            return false;
        }
    full = (std::filesystem::path(root) / given).string();
    return true;
}

} // namespace emu
