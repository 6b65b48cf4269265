// Writing a file by replacement: the bytes go to a new temporary file beside
// the target, which is flushed to disk and moved over the target only once
// complete, so a failed write never damages an earlier file. One source per
// platform implements it (file_replace_posix.cpp, file_replace_windows.cpp);
// nothing else in the module makes file system calls. Paths are the bytes the
// host hands over (on Windows in the system's ANSI code page), passed through
// unchanged.
#pragma once

#include <cstddef>

struct ReplaceFile; // owned by the caller until commitReplace or abandonReplace

// A new temporary file beside `target`; null when the target cannot be
// replaced: it exists and is neither a regular file nor a link to one, or its
// folder is missing or takes no new file.
ReplaceFile *beginReplace(const char *target);
// Appends `size` bytes; false once any write has failed (later writes are
// skipped, so a caller may check only at the end).
bool writeReplace(ReplaceFile *file, const void *data, size_t size);
// Flushes, closes and moves the temporary over the target. True when the
// target now holds exactly the bytes written; on failure the temporary is
// removed and the target left as it was. Frees `file` either way.
bool commitReplace(ReplaceFile *file);
// Closes and removes the temporary; frees `file`. The target is untouched.
void abandonReplace(ReplaceFile *file);
