// A picker as a scene stores it: the character's name, and per tab its name
// and the IDs of its items in order. The exported file names the items;
// this is what tells which of them are gone from the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct StoredTab {
    std::string name;
    std::vector<uint32_t> items;
};

struct StoredPicker {
    std::string character;
    std::vector<StoredTab> tabs;
};

} // namespace emu
