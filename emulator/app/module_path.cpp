#include "app/module_path.h"

#include <cstdlib>
#include <filesystem>

namespace emu {

std::string defaultModulePath() {
    if (const char *fromEnvironment = std::getenv("TESSARUNE_MODULE"); fromEnvironment != nullptr && *fromEnvironment)
        return fromEnvironment;
    std::error_code ignored;
    std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    // Beside the command in a build tree; an installed command, PREFIX/bin,
    // has it in PREFIX/lib/tessarune (cmake/install.cmake puts it there).
    std::filesystem::path beside = bin / "tessarune.p";
    std::filesystem::path installed = bin.parent_path() / "lib" / "tessarune" / "tessarune.p";
    if (!std::filesystem::exists(beside, ignored) && std::filesystem::exists(installed, ignored))
        return installed.string();
    return beside.string();
}

} // namespace emu
