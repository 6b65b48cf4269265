// Writing a file by replacement on Windows. Paths are the host's bytes in the
// system's ANSI code page, so only the ANSI entry points see them: no
// conversion here can change a name. In a double-byte code page (Shift_JIS)
// the second byte of a character may be 0x5C, the byte of '\', so the folder
// of a path is found by walking it character by character.
#include "export/file_replace.h"

#include <cstdio>
#include <cstring>
#include <new>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h names its own ReplaceFile function by this macro; here the name
// is the module's record.
#undef ReplaceFile

struct ReplaceFile {
    HANDLE handle;
    bool failed;
    char temporary[MAX_PATH];
    char target[MAX_PATH];
};

namespace {

constexpr char kTemporaryStem[] = ".tessarune-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kAttempts = 100;
// WriteFile takes a 32-bit count; larger writes go in pieces of this size.
constexpr size_t kLargestWrite = size_t{1} << 30;

// Length of the folder part of `path`, its last separator included: the
// bytes up to the last '\' or '/' that starts a character, or the colon of
// a drive prefix ("C:name").
size_t folderLength(const char *path) {
    size_t folder = path[0] != '\0' && path[1] == ':' ? 2 : 0;
    for (size_t at = 0; path[at] != '\0';) {
        const unsigned char byte = static_cast<unsigned char>(path[at]);
        if (byte == '\\' || byte == '/') folder = at + 1;
        at += IsDBCSLeadByte(byte) && path[at + 1] != '\0' ? 2 : 1;
    }
    return folder;
}

// An existing target must be a regular file on disk, reached through any
// links; a missing one is fine. Folders, devices and pipes are refused.
bool targetReplaceable(const char *target) {
    HANDLE probe = CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(probe) == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info) != 0 &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(probe);
    return regular;
}

// Creates a new temporary file in the target's folder, never opening one
// that exists already, so that nobody else's file is overwritten.
HANDLE createTemporary(ReplaceFile *file) {
    const size_t folder = folderLength(file->target);
    const unsigned long process = GetCurrentProcessId();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int length = std::snprintf(file->temporary, sizeof file->temporary, "%.*s%s%lu-%d%s", static_cast<int>(folder),
                                   file->target, kTemporaryStem, process, attempt, kTemporarySuffix);
        if (length < 0 || static_cast<size_t>(length) >= sizeof file->temporary) break;
        HANDLE handle =
            CreateFileA(file->temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

ReplaceFile *beginReplace(const char *target) {
    if (target == nullptr || std::strlen(target) >= MAX_PATH || !targetReplaceable(target)) return nullptr;
    auto *file = new (std::nothrow) ReplaceFile{};
    if (file == nullptr) return nullptr;
    std::strcpy(file->target, target);
    file->handle = createTemporary(file);
    if (file->handle == INVALID_HANDLE_VALUE) {
        delete file;
        return nullptr;
    }
    return file;
}

bool writeReplace(ReplaceFile *file, const void *data, size_t size) {
    if (file == nullptr) return false;
    const char *bytes = static_cast<const char *>(data);
    while (!file->failed && size > 0) {
        const DWORD piece = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
        DWORD written = 0;
        if (WriteFile(file->handle, bytes, piece, &written, nullptr) == 0 || written != piece) file->failed = true;
        bytes += piece;
        size -= piece;
    }
    return !file->failed;
}

bool commitReplace(ReplaceFile *file) {
    if (file == nullptr) return false;
    bool ok = !file->failed && FlushFileBuffers(file->handle) != 0;
    if (CloseHandle(file->handle) == 0) ok = false;
    // Checked again: something else may have taken the target's name since.
    if (ok) ok = targetReplaceable(file->target);
    if (ok) ok = MoveFileExA(file->temporary, file->target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileA(file->temporary);
    delete file;
    return ok;
}

void abandonReplace(ReplaceFile *file) {
    if (file == nullptr) return;
    CloseHandle(file->handle);
    DeleteFileA(file->temporary);
    delete file;
}
