// The page's files (emulator/web/page/), built into the binary so that the
// server works from any folder and offline. The source holding their bytes
// is generated at build time by embed_page.cmake.
#pragma once

#include <cstddef>
#include <string_view>

namespace emu {

struct PageAsset {
    std::string_view path;        // as requested: "/index.html", "/main.js"
    std::string_view contentType; // with its charset where it is text
    const unsigned char *bytes;
    size_t size;
};

// The asset served at `path`; "/" is "/index.html". Null for any other path.
const PageAsset *findPageAsset(std::string_view path);

} // namespace emu
