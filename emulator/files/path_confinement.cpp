// The path check shared by every front end that takes file names.
#include "files/path_confinement.h"

#include <algorithm>
#include <filesystem>

#include "files/input_limits.h"

namespace emu {

namespace {

namespace fs = std::filesystem;

// Turns a relative path into one inside a given folder, or into a reason for refusing it. The
// first check looks at the text alone; the check for writing then resolves links on disk and
// compares the result with the resolved root, part by part, so /output/a does not count as inside
// /out. `full` is set only on success and `reason` only on refusal.
bool within(const fs::path &base, const fs::path &path) {
    auto [end, rest] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return end == base.end();
}

} // namespace

bool staysInside(std::string_view relative, const std::string &folder, std::string &reason) {
    if (relative.empty()) {
        reason = "the path is empty";
        return false;
    }
    fs::path given{std::string(relative)};
    // Built by appending: GCC 12 at -O3 warns wrongly about "..." + std::string.
    auto refuse = [&](const char *why, const char *after) {
        reason.assign(1, '"').append(quotedWord(relative)).append(why).append(folder).append(after);
        return false;
    };
    if (given.is_absolute() || given.has_root_name())
        return refuse("\" is an absolute path; paths are taken inside ", "");
    // Whole parts are compared: "a..b" passes, while "a/../b" is refused even though it would end
    // up inside.
    for (const fs::path &part : given)
        if (part == "..") return refuse("\" climbs out of ", " with \"..\"");
    return true;
}

bool confinedPath(const std::string &root, std::string_view relative, std::string &full, std::string &reason) {
    if (!staysInside(relative, root, reason)) return false;
    full = (fs::path(root) / std::string(relative)).string();
    return true;
}

bool confinedWritePath(const std::string &root, std::string_view relative, const std::string &folder,
                       std::string &full, std::string &reason) {
    if (!staysInside(relative, folder, reason)) return false;
    std::error_code error;
    // The root may itself be reached through a link, so it is resolved too; otherwise the two
    // sides could not be compared.
    fs::path base = fs::canonical(root, error);
    // A folder that is not there holds no links; the write says what is missing.
    if (!error) {
        // With a root of /data/out and a `link` in it to /etc, "link/a.png" resolves to /etc/a.png
        // and is refused below.
        fs::path resolved = fs::weakly_canonical(base / std::string(relative), error);
        if (error) {
            reason.assign(1, '"').append(quotedWord(relative)).append("\" cannot be followed inside ");
            reason.append(folder).append(": ").append(error.message());
            return false;
        }
        // Tested before `within`, which accepts a path equal to the base; "." ends up here.
        if (resolved == base) {
            reason.assign(1, '"').append(quotedWord(relative)).append("\" names ").append(folder);
            reason.append(" itself, not a file in it");
            return false;
        }
        if (!within(base, resolved)) {
            reason.assign(1, '"').append(quotedWord(relative)).append("\" leads outside ").append(folder);
            reason.append(" through a symbolic link");
            return false;
        }
    }
    full = (fs::path(root) / std::string(relative)).string();
    return true;
}

} // namespace emu
