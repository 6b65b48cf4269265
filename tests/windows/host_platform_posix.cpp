// The smoke host's platform calls on Linux: dlopen, as the emulator loads
// the module; names are bytes, passed on as they are.
#include "host_platform.h"

#include <dlfcn.h>

int main(int argc, char **argv) { return smokeMain(std::vector<std::string>(argv, argv + argc)); }

std::FILE *openNamedFile(const std::string &argument, const char *mode) { return std::fopen(argument.c_str(), mode); }

bool toHostBytes(const std::string &argument, std::string &bytes) {
    bytes = argument;
    return true;
}

ModuleDescriptor *loadModuleDescriptor(const std::string &argument) {
    void *library = dlopen(argument.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "smoke_host: %s\n", dlerror());
        return nullptr;
    }
    void *symbol = dlsym(library, MOD_DESCRIPTOR_SYMBOL);
    if (symbol == nullptr) std::fprintf(stderr, "smoke_host: %s: no %s\n", argument.c_str(), MOD_DESCRIPTOR_SYMBOL);
    return static_cast<ModuleDescriptor *>(symbol);
}

void useBinaryOutput() {}
