// Object files are IFF: "FORM", a length, "LWO2" or "LWOB", then chunks of a
// four-letter ID, a 4-byte big-endian length and the data, padded to even.
#include "scene/object_points.h"

#include <algorithm>
#include <filesystem>

#include "files/input_file.h"
#include "scene/binary_blocks.h"

namespace emu {

int countObjectPoints(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "FORM") return -1;
    std::string_view kind = bytes.substr(8, 4);
    if (kind != "LWO2" && kind != "LWOB") return -1;
    uint64_t points = 0;
    size_t at = 12;
    while (bytes.size() - at >= 8) {
        std::string_view id = bytes.substr(at, 4);
        size_t length = readBigEndian(bytes.data() + at + 4);
        at += 8;
        if (length > bytes.size() - at) return -1;
        if (id == "PNTS") points += length / 12;
        at += length + (length & 1);
        if (at > bytes.size()) break;
    }
    return points > 0x7fffffff ? -1 : static_cast<int>(points);
}

namespace {

// A path as a scene saved on Windows holds it, taken as Layout takes it:
// relative to the content directory, without the drive letter ("C:" of
// "C:\objects\x.lwo", "Y:" of "Y:meshes/sol.lwo") and with backslashes as
// slashes.
std::string contentRelative(std::string name) {
    bool windows = name.find('\\') != std::string::npos;
    for (char &c : name)
        if (c == '\\') c = '/';
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        name.erase(0, 2);
        windows = true;
    }
    if (windows) name.erase(0, std::min(name.find_first_not_of('/'), name.size()));
    return name;
}

int pointsOfFile(const std::filesystem::path &path) {
    std::string bytes, error;
    if (!readInputFile(path.string(), bytes, error)) return -1;
    return countObjectPoints(bytes);
}

} // namespace

void resolveObjectPoints(Scene &scene, const std::string &sceneDirectory, const std::string &contentDirectory) {
    // A scene named without a folder ("pts.lws") lies in the current one.
    const std::filesystem::path beside = sceneDirectory.empty() ? "." : sceneDirectory;
    for (Item &item : scene.items) {
        auto file = scene.objectFiles.find(item.id);
        if (item.type != ItemType::Object || file == scene.objectFiles.end()) continue;
        std::filesystem::path relative(contentRelative(file->second));
        std::vector<std::filesystem::path> candidates;
        if (relative.is_absolute()) {
            candidates.push_back(relative);
        } else {
            candidates.push_back(beside / relative);
            if (!contentDirectory.empty()) candidates.push_back(std::filesystem::path(contentDirectory) / relative);
        }
        for (const auto &candidate : candidates) {
            int points = pointsOfFile(candidate);
            if (points < 0) continue;
            item.points = points;
            break;
        }
    }
}

} // namespace emu
