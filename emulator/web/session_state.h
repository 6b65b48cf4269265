// What the page shows of the session, as JSON: the items with their
// Schematic places, the selection, the master instances, the open panel with
// its controls, and the rows of the editor's item list. Read on the session
// thread only.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace emu {

class Session;
struct Panel;

// The panel the user sees: the newest shown panel, else the newest one made.
Panel *visiblePanel(const Session &session);

nlohmann::json sessionState(Session &host);

// What every master instance saves, one after another: the pickers as the
// next Save would write them, to tell whether anything is left unsaved.
std::string savedPickers(Session &host);

// An item ID as `tessarune info` prints it: eight hexadecimal digits.
std::string itemIdText(uint32_t id);

} // namespace emu
