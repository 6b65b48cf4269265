// What a session needs of the module it hosts: the module's servers by class
// and name. The loader implements it over a dlopen'ed module; the session
// owns it and lets it go only after the module's instances and panels.
#pragma once

#include <string>

#include "lwmodule.h"

namespace emu {

class ModuleServers {
  public:
    virtual ~ModuleServers() = default;
    // The first server of the class (and name, when not null), or null.
    virtual const ServerRecord *findServer(const char *className, const char *name) const = 0;
    // The module's file, for messages.
    virtual const std::string &path() const = 0;
};

} // namespace emu
