// PNG output of rasters (libpng), for snapshots of panels and widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/raster.h"

namespace emu {

// The raster as an RGBA PNG file, replacing `path` atomically (see
// files/atomic_file.h); false with `error` naming the file when it cannot be
// written.
bool writePng(const Raster &raster, const std::string &path, std::string &error);

// The same PNG in memory; empty when encoding failed.
std::vector<uint8_t> encodePng(const Raster &raster);

} // namespace emu
