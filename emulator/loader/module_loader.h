// Loads a plug-in module the way Layout does: dlopen, `_mod_descrip`, the
// sync check, `startup`, and the server list.
#pragma once

#include <string>
#include <vector>

#include "lwmodule.h"

namespace emu {

class LoadedModule {
  public:
    LoadedModule() = default;
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    ~LoadedModule() { unload(); }

    // False with `error` naming the file and the reason.
    bool load(const std::string &path, std::string &error);
    void unload();

    bool loaded() const { return descriptor_ != nullptr; }
    const std::vector<const ServerRecord *> &servers() const { return servers_; }
    const ServerRecord *findServer(const char *className, const char *name) const;
    const std::string &path() const { return path_; }

  private:
    void *handle_ = nullptr;
    ModuleDescriptor *descriptor_ = nullptr;
    void *serverData_ = nullptr;
    std::vector<const ServerRecord *> servers_;
    std::string path_;
};

} // namespace emu
