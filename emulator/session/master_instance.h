// One master-handler instance of the module, as the session keeps it: the
// records handed to the server's activation and the instance it created.
#pragma once

#include <string>

#include "lwmaster.h"

namespace emu {

struct MasterInstance {
    LWInstanceFuncs funcs{};
    LWItemFuncs itemFuncs{};
    LWMasterHandler handler{};
    LWInstance instance = nullptr;
    std::string server;
};

} // namespace emu
