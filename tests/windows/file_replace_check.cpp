// The Windows file layer of the module (plugin/export/file_replace_windows.cpp)
// driven case by case in a scratch folder, under Wine in a Shift_JIS (932)
// locale: what is replaced, what is refused, and that no temporary file is
// ever left behind.
//
//   file_replace_check SCRATCH_DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/file_replace.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef ReplaceFile

namespace {

// "表" is 0x95 0x5C in Shift_JIS: its second byte is the byte of '\'.
constexpr char kTable[] = "\x95\x5C";

enum class Step { Commit, Abandon };

struct Case {
    const char *name;
    const char *target;    // below the case's folder
    const char *makeFile;  // below the case's folder: a file holding "old", or null
    const char *makeDir;   // below the case's folder: a folder, or null
    bool begins;           // beginReplace gives a file
    Step step;             // what follows a successful begin
    const char *afterward; // what the target holds at the end; null: no such file
};

const std::string kTableFolder = std::string(kTable);
const std::string kTableTarget = kTableFolder + "\\" + kTable + ".xml";

const Case kCases[] = {
    {"a new file", "new.xml", nullptr, nullptr, true, Step::Commit, "new"},
    {"an earlier file is replaced", "old.xml", "old.xml", nullptr, true, Step::Commit, "new"},
    {"abandoning leaves the earlier file", "kept.xml", "kept.xml", nullptr, true, Step::Abandon, "old"},
    {"abandoning creates nothing", "none.xml", nullptr, nullptr, true, Step::Abandon, nullptr},
    {"a folder is refused", "folder", nullptr, "folder", false, Step::Commit, nullptr},
    {"a missing folder is refused", "missing\\new.xml", nullptr, nullptr, false, Step::Commit, nullptr},
    {"a device is refused", "NUL", nullptr, nullptr, false, Step::Commit, nullptr},
    {"forward slashes separate too", "slash/new.xml", nullptr, "slash", true, Step::Commit, "new"},
    {"a Shift_JIS folder and name ending in 0x5C", kTableTarget.c_str(), nullptr, kTableFolder.c_str(), true,
     Step::Commit, "new"},
};

bool writeOld(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, "old", 3, &written, nullptr) != 0 && written == 3;
    return CloseHandle(file) != 0 && ok;
}

// The file's bytes, or "(none)" when it cannot be opened.
std::string contents(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(none)";
    char buffer[64];
    DWORD got = 0;
    std::string text;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// Names of the files left anywhere below `folder` that the case did not
// make: any temporary is one of them.
void strayFiles(const std::string &folder, const std::string &keep, std::vector<std::string> &stray) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            strayFiles(path, keep, stray);
        } else if (path != keep) {
            stray.push_back(path);
        }
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
}

std::string below(const std::string &folder, const char *name) {
    std::string path = folder + "\\" + name;
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

bool runCase(const std::string &scratch, int index, const Case &test) {
    const std::string folder = scratch + "\\case" + std::to_string(index);
    std::string failure;
    if (CreateDirectoryA(folder.c_str(), nullptr) == 0) failure = "cannot make the case's folder";
    if (failure.empty() && test.makeDir != nullptr &&
        CreateDirectoryA(below(folder, test.makeDir).c_str(), nullptr) == 0)
        failure = "cannot make its folder";
    if (failure.empty() && test.makeFile != nullptr && !writeOld(below(folder, test.makeFile)))
        failure = "cannot make its earlier file";
    // Devices keep their own names; everything else lives in the case's folder.
    const std::string target = std::strcmp(test.target, "NUL") == 0 ? "NUL" : folder + "\\" + test.target;

    if (failure.empty()) {
        ReplaceFile *file = beginReplace(target.c_str());
        if ((file != nullptr) != test.begins) {
            failure = file != nullptr ? "beginReplace accepted the target" : "beginReplace refused the target";
            if (file != nullptr) abandonReplace(file);
        } else if (file != nullptr && test.step == Step::Abandon) {
            writeReplace(file, "new", 3);
            abandonReplace(file);
        } else if (file != nullptr) {
            const bool written = writeReplace(file, "n", 1) && writeReplace(file, "ew", 2);
            if (!commitReplace(file) || !written) failure = "the replacement failed";
        }
    }
    if (failure.empty()) {
        const std::string held = contents(below(folder, test.target));
        const std::string expected = test.afterward != nullptr ? test.afterward : "(none)";
        if (std::strcmp(test.target, "NUL") != 0 && held != expected)
            failure = "the target holds \"" + held + "\", not \"" + expected + "\"";
    }
    if (failure.empty()) {
        std::vector<std::string> stray;
        strayFiles(folder, below(folder, test.target), stray);
        for (const std::string &path : stray) {
            if (test.makeFile == nullptr || path != below(folder, test.makeFile))
                failure += "left behind: " + path + " ";
        }
    }
    std::printf("%s: %s%s\n", failure.empty() ? "ok" : "FAILED", test.name,
                failure.empty() ? "" : (": " + failure).c_str());
    return failure.empty();
}

constexpr char kUsage[] = "usage: file_replace_check SCRATCH_DIR\n"
                          "Runs the cases of the module's Windows file layer in folders made below\n"
                          "SCRATCH_DIR (which must be empty) and prints ok or FAILED for each. Needs the\n"
                          "Shift_JIS ANSI code page (932).\n";

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (GetACP() != 932) {
        std::fprintf(stderr, "file_replace_check: the ANSI code page is %u; these cases need Shift_JIS (932)\n",
                     GetACP());
        return 1;
    }
    int failures = 0;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i)
        if (!runCase(argv[1], static_cast<int>(i), kCases[i])) ++failures;
    return failures == 0 ? 0 : 1;
}
