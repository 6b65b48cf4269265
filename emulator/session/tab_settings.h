// One tab's settings given to other tabs of the open editor, as the user
// would give them: the current tab's values read off the editor's controls,
// then each other tab clicked in the tab list and its controls set, the
// colour swatches through the colour picker they open. The module applies
// its own rules and clamps to every value it takes. The current tab is
// current again at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace emu {

class Session;

// A tab picked by name (every tab of that name) or by place (0 is the first).
struct TabPick {
    std::optional<std::string> name;
    int index = 0;
};

struct TabSettingsReport {
    int tabsChanged = 0;
    std::string summary; // what was done, for the user to read
};

// No picks: every tab but the current one. With fewer than two tabs nothing
// is done and the summary says so. False with `reason`, before anything is
// changed, when no editor is shown, no tab is current, a pick names no tab,
// or a picked tab lies beyond the rows the tab list shows.
bool settingsToTabs(Session &session, const std::vector<TabPick> &picks, TabSettingsReport &report,
                    std::string &reason);

} // namespace emu
