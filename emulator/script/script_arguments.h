// The argument forms session-script steps share: counts, bounded integers,
// paths, name lists, control references, points and colours. Each reads
// words into a typed field, or fails with a reason that says what was wrong.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/control_lookup.h"
#include "ui/palette.h"

namespace emu {

using Words = std::vector<std::string>;

struct Point {
    int x = 0, y = 0;
};

// Between `low` and `high` words (SIZE_MAX: no upper limit).
bool argumentCount(const Words &args, size_t low, size_t high, std::string &reason);
// A decimal integer from `low` to `high`; `what` names it in the reason.
bool integerArgument(const std::string &word, long low, long high, const char *what, int &out, std::string &reason);
// Every word from `args[from]` on, each an integer as above.
bool integerArguments(const Words &args, size_t from, long low, long high, const char *what, std::vector<int> &out,
                      std::string &reason);
// Exactly one word, not empty.
bool pathArgument(const Words &args, std::string &path, std::string &reason);
// The same for a file the script writes (or expects written): relative and
// without "..", as it is taken inside the output folder.
bool outputPathArgument(const Words &args, std::string &path, std::string &reason);
// "Delete#2": the second control labelled "Delete".
bool controlArgument(const std::string &word, ControlRef &ref, std::string &reason);
// Two coordinates, `args[from]` and the word after it.
bool pointArgument(const Words &args, size_t from, Point &point, std::string &reason);
// Three components 0..255 from `args[from]` on.
bool colourArgument(const Words &args, size_t from, Rgb &colour, std::string &reason);
// NAME X Y: an item's name and a Schematic place, each coordinate a finite
// decimal as scene files write them.
bool namedPlaceArgument(const Words &args, std::string &name, double &x, double &y, std::string &reason);
// One or more names; the single word "none" stands for no names when
// `noneAllowed`.
bool namesArgument(const Words &args, bool noneAllowed, std::vector<std::string> &names, std::string &reason);

} // namespace emu
