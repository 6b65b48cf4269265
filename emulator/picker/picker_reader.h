// Reads "charSelectPanel" files (format 1.0) with libxml2: the file the
// export writes and the same format written by hand (any attribute order
// and layout, LF or CR LF, entities and character references, with or
// without the closing <!--EOF-->). Unknown elements and attributes are
// skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "picker/picker_file.h"

namespace emu {

// Larger files are refused unread; the export of a 100,000-item picker is
// about 18 MB.
constexpr size_t kMaxPickerFileBytes = size_t{256} << 20;

// False with `error` as "FILE:LINE: reason" for malformed input (not XML, a
// wrong root, a missing attribute, a number that is no int, an unknown
// command); `picker` is then left as it was.
//
// Names keep the file's bytes whatever encoding is declared: a file declared
// Shift_JIS that holds Shift_JIS names (trail bytes 0x5C included) or any
// other 8-bit names gives back exactly those bytes. A character reference
// stands for that byte below 256 and for the character in the declared
// encoding above; in a file declared (or taken as) UTF-8 or UTF-16 names
// are UTF-8.
bool readPicker(std::string_view bytes, const std::string &fileName, PickerFile &picker, std::string &error);

// The same for a file on disk, which must be a regular file of at most
// kMaxPickerFileBytes.
bool readPickerFile(const std::string &path, PickerFile &picker, std::string &error);

} // namespace emu
