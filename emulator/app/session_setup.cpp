#include "app/session_setup.h"

#include "app/module_path.h"
#include "loader/module_loader.h"

namespace emu {

bool fontLoaded(const Font &font, std::string &error) {
    if (font.loaded()) return true;
    error = font.error();
    return false;
}

bool startSession(Session &session, const std::string &contentDirectory, std::string &error, bool drawn) {
    if (drawn && !fontLoaded(session.screen.font(), error)) return false;
    session.contentDirectory = contentDirectory;
    return loadModule(session, defaultModulePath(), error);
}

} // namespace emu
