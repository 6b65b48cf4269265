// Marks functions whose loops run once per pixel. The fuzz targets are built
// with coverage on every branch and compare; in these loops which branches
// run follows the glyphs' shapes and the boxes' sizes rather than the code's
// paths, so they are left out of coverage (AddressSanitizer still checks
// every access) and cost no callback per pixel.
#pragma once

#if defined(__clang__)
#define TESSARUNE_PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#else
#define TESSARUNE_PIXEL_LOOP
#endif
