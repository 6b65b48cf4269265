// Layout's global services other than panels and rasters, answering from the
// current session's scene and front end.
#pragma once

#include <string>

#include "lwglobsrv.h"
#include "services/service_table.h"

namespace emu {

// `interfaceInfo` is the table's own interface record, which the caller keeps
// for as long as the table: each request rebuilds it in place.
void registerLayoutServices(ServiceTable &table, LWInterfaceInfo &interfaceInfo);

// How the front end answers a file requester with a chosen path: the full
// name, and its folder and file name as the chosen directory and base name.
// False (the requester is cancelled) when the path does not fit its buffers.
bool fillFileRequest(const std::string &path, LWFileReqLocal &request);

} // namespace emu
