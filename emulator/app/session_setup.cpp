#include "app/session_setup.h"

#include "app/module_path.h"
#include "loader/module_loader.h"

namespace emu {

bool startSession(Session &session, const std::string &contentDirectory, std::string &error) {
    session.contentDirectory = contentDirectory;
    return loadModule(session, defaultModulePath(), error);
}

} // namespace emu
