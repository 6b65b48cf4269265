// libFuzzer target: binary scenes ("LWSB") through the reader and the module.
#include "scene_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzcheck::checkScene(std::string_view(reinterpret_cast<const char *>(data), size), true);
    return 0;
}
