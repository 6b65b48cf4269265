// Layout's global services other than panels and rasters, answering from the
// current session's scene and front end.
#pragma once

#include <string>

#include "lwglobsrv.h"
#include "services/service_table.h"

namespace emu {

void registerLayoutServices(ServiceTable &table);

// How the front end answers a file requester with a chosen path: the full
// name, and its folder and file name as the chosen directory and base name.
// False (the requester is cancelled) when the path does not fit its buffers.
bool fillFileRequest(const std::string &path, LWFileReqLocal &request);

} // namespace emu
