// Loads a plug-in module the way Layout does: dlopen, `_mod_descrip`, the
// sync check, `startup`, and the server list; and hands it to a session.
#pragma once

#include <string>
#include <vector>

#include "lwmodule.h"
#include "session/module_servers.h"

namespace emu {

class Session;

class LoadedModule final : public ModuleServers {
  public:
    LoadedModule() = default;
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    ~LoadedModule() override { unload(); }

    // False with `error` naming the file and the reason.
    bool load(const std::string &path, std::string &error);
    void unload();

    bool loaded() const { return descriptor_ != nullptr; }
    const std::vector<const ServerRecord *> &servers() const { return servers_; }
    const ServerRecord *findServer(const char *className, const char *name) const override;
    const std::string &path() const override { return path_; }

  private:
    void *handle_ = nullptr;
    ModuleDescriptor *descriptor_ = nullptr;
    void *serverData_ = nullptr;
    std::vector<const ServerRecord *> servers_;
    std::string path_;
};

// Loads the module at `path` into the session, in place of the module it
// hosted (whose instances go first). False with `error` as for `load`; the
// session keeps its module then.
bool loadModule(Session &session, const std::string &path, std::string &error);

} // namespace emu
