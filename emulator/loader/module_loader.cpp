// Module loading. A module is refused before any of its code runs when its
// descriptor is missing or carries the wrong sync value.
#include "loader/module_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "session/session.h"

namespace emu {

// Brings a shared library into the process and keeps its descriptor, the data its startup returned
// and pointers to its server records together in one object. load takes these from dlopen to
// startup in checked steps and closes the handle on each failure, so the object ends up either
// fully loaded or empty. The records and the descriptor live in the module's own memory and may be
// used only until unload.
bool LoadedModule::load(const std::string &path, std::string &error) {
    unload();
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = dlerror();
        error = path + ": cannot load module: " + (why != nullptr ? why : "unknown error");
        return false;
    }
    auto *descriptor = static_cast<ModuleDescriptor *>(dlsym(handle, MOD_DESCRIPTOR_SYMBOL));
    if (descriptor == nullptr) {
        error = path + ": not a plug-in module: no " MOD_DESCRIPTOR_SYMBOL;
        dlclose(handle);
        return false;
    }
    // The message is formatted before dlclose, because descriptor points into the module.
    if (descriptor->sysSync != MOD_SYSSYNC) {
        char text[96];
        std::snprintf(text, sizeof text, ": module refused: sync value 0x%08x, expected 0x%08x", descriptor->sysSync,
                      MOD_SYSSYNC);
        error = path + text;
        dlclose(handle);
        return false;
    }
    // A missing startup counts as a refusal, just like one that returns null.
    void *serverData = descriptor->startup != nullptr ? descriptor->startup() : nullptr;
    if (serverData == nullptr) {
        error = path + ": module refused to start";
        dlclose(handle);
        return false;
    }
    // Members are set only after the last check, so a failed load leaves nothing for unload to
    // shut down.
    handle_ = handle;
    descriptor_ = descriptor;
    serverData_ = serverData;
    path_ = path;
    for (const ServerRecord *server = descriptor->serverDefs; server != nullptr && server->className != nullptr;
         ++server)
        servers_.push_back(server);
    return true;
}

// shutdown is module code, so it must run before dlclose; clearing the fields makes a repeated
// call harmless.
void LoadedModule::unload() {
    if (descriptor_ != nullptr && descriptor_->shutdown != nullptr) descriptor_->shutdown(serverData_);
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    descriptor_ = nullptr;
    serverData_ = nullptr;
    servers_.clear();
    path_.clear();
}

// A null name matches the first server of the class, in the module's list order.
const ServerRecord *LoadedModule::findServer(const char *className, const char *name) const {
    for (const ServerRecord *server : servers_)
        if (std::strcmp(server->className, className) == 0 && (name == nullptr || std::strcmp(server->name, name) == 0))
            return server;
    return nullptr;
}

// The new module is loaded on its own first, so a failure never reaches the session.
bool loadModule(Session &session, const std::string &path, std::string &error) {
    auto module = std::make_unique<LoadedModule>();
    if (!module->load(path, error)) return false;
    session.attachModule(std::move(module));
    return true;
}

} // namespace emu
