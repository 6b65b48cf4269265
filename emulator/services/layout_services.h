// Layout's global services other than panels and rasters, answering from the
// current session's scene and front end.
#pragma once

#include "service_table.h"

namespace emu {

void registerLayoutServices(ServiceTable &table);

} // namespace emu
