// Mirroring a rig's sides in the Schematic view: for each selected item the
// item of the other side, found by name (`Hand L` / `Hand R`, `Left` /
// `Right`, `L_Arm` / `R_Arm`, `Arm_L`, `Arm.L`, case kept), is moved to the
// mirror image of the selected item's place about a vertical axis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"

namespace emu {

// The other side's name, or empty when the name names no side: every word
// that stands for one (L, R, Left, Right in any case, between blanks, `_`
// or `.`, or at either end) turned into the other.
std::string counterpartName(const std::string &name);

struct MirrorReport {
    double axis = 0;
    std::vector<std::string> moved;        // counterparts moved, in selection order
    std::vector<std::string> bothSelected; // "Hand L / Hand R": pairs left alone
    std::vector<std::string> unmatched;    // selected items with no counterpart
    std::vector<std::string> locked;       // counterparts that are locked and stay
};

// The axis is `axis` when given, else the mean X of the selected items that
// have no counterpart (the rig's centre line), else 0. False with `error`
// for an ID no item has; nothing moves then.
bool mirrorItems(Session &session, const std::vector<uint32_t> &ids, std::optional<double> axis, MirrorReport &report,
                 std::string &error);

// One line for the message window: what moved and what was left alone.
std::string mirrorSummary(const MirrorReport &report);

} // namespace emu
