#include "app/session_setup.h"

#include "app/module_path.h"
#include "ui/panel_services.h"

namespace emu {

bool startSession(LayoutHost &host, const std::string &contentDirectory, std::string &error) {
    host.contentDirectory = contentDirectory;
    return host.loadModule(defaultModulePath(), error);
}

void endSession(LayoutHost &host) {
    host.destroyAllInstances();
    destroyAllPanels();
}

} // namespace emu
