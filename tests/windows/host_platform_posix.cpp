// The smoke host's platform calls on Linux: dlopen, as the emulator loads
// the module.
#include "host_platform.h"

#include <dlfcn.h>

#include <cstdio>

ModuleDescriptor *loadModuleDescriptor(const char *path) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "smoke_host: %s\n", dlerror());
        return nullptr;
    }
    void *symbol = dlsym(library, MOD_DESCRIPTOR_SYMBOL);
    if (symbol == nullptr) std::fprintf(stderr, "smoke_host: %s: no %s\n", path, MOD_DESCRIPTOR_SYMBOL);
    return static_cast<ModuleDescriptor *>(symbol);
}

void useBinaryOutput() {}
