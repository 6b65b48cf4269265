// libFuzzer target: charSelectPanel files through the picker reader. A read
// either succeeds or fails with "FILE:LINE: reason"; anything else, and any
// crash or sanitizer report, is a failure.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "picker/picker_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    emu::PickerFile picker;
    picker.character = "before";
    std::string error;
    bool read =
        emu::readPicker(std::string_view(reinterpret_cast<const char *>(data), size), "fuzz.xml", picker, error);
    if (read) {
        if (!error.empty()) std::abort();
        for (const emu::PickerTab &tab : picker.tabs)
            for (const emu::PickerItem &item : tab.items)
                if (item.line <= 0) std::abort();
        return 0;
    }
    // A failed read leaves the picker alone and names the file and a line.
    if (picker.character != "before" || !picker.tabs.empty()) std::abort();
    constexpr std::string_view prefix = "fuzz.xml:";
    if (error.compare(0, prefix.size(), prefix) != 0) std::abort();
    size_t digits = prefix.size();
    while (digits < error.size() && error[digits] >= '0' && error[digits] <= '9') ++digits;
    if (digits == prefix.size() || error.compare(digits, 2, ": ") != 0) std::abort();
    return 0;
}
