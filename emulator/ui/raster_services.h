// "RasterServices": off-screen rasters for the module, drawing into them, and
// copies to a panel or another raster. Colours are panel colour indices
// (palette.h); every call clips to its target and ignores a handle that
// names no living raster or panel.
#pragma once

#include "lwraster.h"
#include "services/service_table.h"
#include "ui/raster.h"

namespace emu {

LWRasterFuncs &rasterFuncs();
void registerRasterServices(ServiceTable &table);

// The raster behind a handle from `create` on the current screen, or null;
// and back.
Raster *rasterFromID(LWRasterID id);
LWRasterID rasterID(Raster *raster);
// Rasters of the current screen created and not yet destroyed.
int liveRasterCount();

} // namespace emu
