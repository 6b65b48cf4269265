// Entries are looked at with lstat: a link is not what a writer that
// replaces files leaves behind.
#include "files/written_file_watch.h"

#include <sys/stat.h>

#include <filesystem>

namespace emu {

namespace {

// Finds the file a writer produced by comparing two snapshots of a folder. The first must be taken
// before the write and the second after it; a name whose mark is missing from the first or differs
// from it is a candidate. A folder that cannot be opened gives an empty snapshot, not an error.
std::map<std::string, WrittenFileWatch::Mark> marksOf(const std::string &folder, const std::string &stem,
                                                      size_t maxEntries) {
    std::map<std::string, WrittenFileWatch::Mark> marks;
    std::error_code failed;
    std::filesystem::directory_iterator walk(folder, failed);
    size_t looked = 0;
    // Entries that do not match count towards the limit too, and an error on the way ends the walk
    // with the marks gathered so far.
    for (auto it = walk; !failed && it != std::filesystem::directory_iterator() && looked < maxEntries;
         it.increment(failed), ++looked) {
        std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        struct stat found {};
        if (::lstat(it->path().c_str(), &found) != 0 || !S_ISREG(found.st_mode)) continue;
        marks.emplace(name, WrittenFileWatch::Mark{
                                static_cast<uint64_t>(found.st_ino), static_cast<uint64_t>(found.st_size),
                                static_cast<int64_t>(found.st_mtim.tv_sec) * 1000000000 + found.st_mtim.tv_nsec});
    }
    return marks;
}

} // namespace

WrittenFileWatch watchWrittenFile(const std::string &path, size_t maxEntries) {
    WrittenFileWatch watch;
    size_t slash = path.rfind('/');
    // "a/b.obj" gives "a", "/b.obj" gives "/" and "b.obj" gives ".".
    watch.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    watch.stem = slash == std::string::npos ? path : path.substr(slash + 1);
    watch.before = marksOf(watch.folder, watch.stem, maxEntries);
    return watch;
}

std::string writtenFileName(const WrittenFileWatch &watch, size_t maxEntries) {
    std::string newest;
    int64_t newestTime = 0;
    for (const auto &[name, mark] : marksOf(watch.folder, watch.stem, maxEntries)) {
        auto seen = watch.before.find(name);
        if (seen != watch.before.end() && seen->second == mark) continue;
        // The empty test admits the first candidate whatever its time; on equal times the name
        // that sorts first stays.
        if (newest.empty() || mark.modified > newestTime) {
            newest = name;
            newestTime = mark.modified;
        }
    }
    return newest;
}

} // namespace emu
