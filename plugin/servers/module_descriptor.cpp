// `_mod_descrip`, the module's only exported symbol, with its server list.
#include "servers/servers.h"

namespace {
ServerTagInfo serverTags[] = {
    {kServerName, 0},
    {nullptr, 0},
};

ServerRecord serverDefs[] = {
    {LWMASTER_HCLASS, kServerName, activateMaster, serverTags},
    {LWMASTER_ICLASS, kServerName, activateInterface, serverTags},
    {nullptr, nullptr, nullptr, nullptr},
};
} // namespace

ModuleDescriptor _mod_descrip = {
    .sysSync = MOD_SYSSYNC,
    .sysVersion = MOD_SYSVER,
    .sysMachine = MOD_MACHINE,
    .startup = moduleStartup,
    .shutdown = moduleShutdown,
    .serverDefs = serverDefs,
};

void *moduleStartup() {
    // Any non-null value lets the host go on.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(4));
}

void moduleShutdown(void *) {}
