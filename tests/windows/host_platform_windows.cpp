// The smoke host's platform calls on Windows: LoadLibraryW, as Layout loads
// a plug-in module. The path arrives in the ANSI code page and is widened
// with it.
#include "host_platform.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

ModuleDescriptor *loadModuleDescriptor(const char *path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? static_cast<size_t>(length) : 1);
    if (length <= 0 || MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length) != length) {
        std::fprintf(stderr, "smoke_host: %s: not a name in the ANSI code page\n", path);
        return nullptr;
    }
    HMODULE library = LoadLibraryW(wide.data());
    if (library == nullptr) {
        std::fprintf(stderr, "smoke_host: %s: LoadLibraryW failed with error %lu\n", path, GetLastError());
        return nullptr;
    }
    FARPROC symbol = GetProcAddress(library, MOD_DESCRIPTOR_SYMBOL);
    if (symbol == nullptr) std::fprintf(stderr, "smoke_host: %s: no %s\n", path, MOD_DESCRIPTOR_SYMBOL);
    return reinterpret_cast<ModuleDescriptor *>(symbol);
}

void useBinaryOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
