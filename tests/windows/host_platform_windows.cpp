// The smoke host's platform calls on Windows. The arguments come from the
// wide command line (wmain), so that a name outside the ANSI code page still
// reaches the files it names; the module is loaded with LoadLibraryW, as
// Layout loads a plug-in, and names meant for the module are put in the
// ANSI code page, the bytes Layout hands it.
#include "host_platform.h"

#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

bool toWide(const std::string &text, std::wstring &wide) {
    wide.clear();
    if (text.empty()) return true;
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                               length) == length;
}

// `wide` in `codePage`; false when a character has no form there (never a
// best-fit look-alike or a '?').
bool fromWide(const std::wstring &wide, UINT codePage, std::string &text) {
    text.clear();
    if (wide.empty()) return true;
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL *watch = utf8 ? nullptr : &defaulted;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, watch);
    if (length <= 0 || defaulted) return false;
    text.resize(static_cast<size_t>(length));
    return WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), length, nullptr, watch) == length &&
           !defaulted;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> arguments;
    for (int at = 0; at < argc; ++at) {
        std::string argument;
        if (!fromWide(argv[at], CP_UTF8, argument)) {
            std::fprintf(stderr, "smoke_host: argument %d is not valid UTF-16\n", at);
            return 2;
        }
        arguments.push_back(argument);
    }
    return smokeMain(arguments);
}

std::FILE *openNamedFile(const std::string &argument, const char *mode) {
    std::wstring wideName, wideMode;
    if (!toWide(argument, wideName) || !toWide(mode, wideMode)) return nullptr;
    return _wfopen(wideName.c_str(), wideMode.c_str());
}

bool toHostBytes(const std::string &argument, std::string &bytes) {
    std::wstring wide;
    return toWide(argument, wide) && fromWide(wide, GetACP(), bytes);
}

ModuleDescriptor *loadModuleDescriptor(const std::string &argument) {
    std::wstring wide;
    if (!toWide(argument, wide)) {
        std::fprintf(stderr, "smoke_host: %s: not a UTF-8 name\n", argument.c_str());
        return nullptr;
    }
    HMODULE library = LoadLibraryW(wide.c_str());
    if (library == nullptr) {
        std::fprintf(stderr, "smoke_host: %s: LoadLibraryW failed with error %lu\n", argument.c_str(), GetLastError());
        return nullptr;
    }
    FARPROC symbol = GetProcAddress(library, MOD_DESCRIPTOR_SYMBOL);
    if (symbol == nullptr) std::fprintf(stderr, "smoke_host: %s: no %s\n", argument.c_str(), MOD_DESCRIPTOR_SYMBOL);
    return reinterpret_cast<ModuleDescriptor *>(symbol);
}

void useBinaryOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
