// What Layout's global services answer from and report to: the scene, the
// content directory, the message window, the requesters and the command
// interface. The session implements it; the services answer from the current
// session's, since their function tables carry no session of their own.
#pragma once

#include <string>

#include "lwglobsrv.h"
#include "scene/scene.h"

namespace emu {

enum class MessageKind { Info, Error, Warning };

class ServiceHost {
  public:
    virtual const Scene &servedScene() const = 0;
    // Null when no content directory is set.
    virtual const char *contentFolder() const = 0;
    virtual void showMessage(MessageKind kind, std::string text) = 0;
    // The front end's answers; false cancels the requester.
    virtual bool requestFile(LWFileReqLocal &request) = 0;
    virtual bool pickColor(LWColorPickLocal &request) = 0;
    // A command text as Layout runs it; false when refused.
    virtual bool runCommand(const char *command) = 0;
    // The item selection, null-terminated, valid until the next call.
    virtual const LWItemID *selectedItems() = 0;

  protected:
    ~ServiceHost() = default;
};

// The host the services answer from: the current session's, or null when no
// session is current, and then they answer nothing. Defined by the session
// module, which keeps the one current pointer (session/session.h).
ServiceHost *currentServiceHost();

} // namespace emu
