// How the command line reports a picker's broken references: the lines of
// `check`, its JSON document, and the warnings `export` prints.
#pragma once

#include <string>
#include <vector>

#include "picker/picker_check.h"

namespace emu {

// Per picker a heading line, then one line per problem ("error: ..." for
// missing, ambiguous and unwritable items and drift, "warning: ..." for
// duplicates, overlaps and what is gone or added since the earlier export),
// then a line of totals.
std::string checkReportText(const std::vector<PickerCheck> &checks);

// The same as one JSON document. IDs are hexadecimal strings as in the
// scene file; names are their bytes, each byte of 0x80 or above written as
// \u00XX, so that Shift_JIS names survive exactly. `against` names the
// earlier export the checks were compared with; without one the document
// carries no fields of the comparison.
std::string checkReportJson(const std::string &scene, const std::vector<PickerCheck> &checks,
                            const std::string &against = {});

// `warning: tab "Body": item 10000007 is not in the scene`, one line per
// missing item, then one per item whose name the export cannot hold.
std::string missingItemWarnings(const PickerCheck &check);

} // namespace emu
