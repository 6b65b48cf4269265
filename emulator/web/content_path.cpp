// Confinement of page-given names and the Open list.
#include "web/content_path.h"

#include <algorithm>
#include <filesystem>

#include "files/path_confinement.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxName = 1024;
constexpr int kMaxListDepth = 8;

bool inside(const fs::path &base, const fs::path &path) {
    auto [end, rest] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return end == base.end();
}

bool sceneName(const fs::path &path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return ext == ".lws" || ext == ".lwsb";
}

} // namespace

bool contentFilePath(const std::string &contentDir, std::string_view name, std::string &full, std::string &message) {
    auto refuse = [&](const std::string &why) {
        message = "\"" + std::string(name.substr(0, 80)) + "\": " + why;
        for (char &c : message)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return false;
    };
    if (name.empty()) return refuse("a file name is needed");
    if (name.size() > kMaxName) return refuse("the name is too long");
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return refuse("the name holds a character file names here may not hold");
    if (name.front() == '/' || name.find(':') == 1)
        return refuse("only names inside the content directory are allowed, not absolute paths");
    std::string joined, reason;
    if (!confinedPath(contentDir, name, joined, reason)) {
        for (char &c : reason)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        message = reason;
        return false;
    }
    std::error_code error;
    fs::path base = fs::canonical(contentDir, error);
    if (error) return refuse("the content directory cannot be read");
    fs::path resolved = fs::weakly_canonical(base / fs::path(std::string(name)), error);
    if (error || !inside(base, resolved) || resolved == base)
        return refuse("the name leads outside the content directory");
    full = (base / fs::path(std::string(name))).string();
    return true;
}

std::vector<std::string> listSceneFiles(const std::string &contentDir, size_t limit) {
    std::vector<std::string> names;
    std::error_code error;
    fs::path base = fs::canonical(contentDir, error);
    if (error) return names;
    fs::recursive_directory_iterator walk(base, fs::directory_options::skip_permission_denied, error);
    for (auto it = walk; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it.depth() >= kMaxListDepth) it.disable_recursion_pending();
        if (it->is_symlink(error) || !it->is_regular_file(error) || !sceneName(it->path())) continue;
        names.push_back(it->path().lexically_relative(base).generic_string());
        if (names.size() >= limit) break;
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace emu
