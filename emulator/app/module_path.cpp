#include "app/module_path.h"

#include <cstdlib>
#include <filesystem>

namespace emu {

std::string defaultModulePath() {
    if (const char *fromEnvironment = std::getenv("TESSARUNE_MODULE"); fromEnvironment != nullptr && *fromEnvironment)
        return fromEnvironment;
    std::error_code ignored;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path() / "tessarune.p").string();
}

} // namespace emu
