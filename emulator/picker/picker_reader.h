// Reads "charSelectPanel" files (format 1.0) with libxml2: the file the
// export writes and the same format written by hand (any attribute order
// and layout, LF or CR LF, entities and character references, with or
// without the closing <!--EOF-->). Unknown elements and attributes are
// skipped. The file is read as a stream: what it costs beyond the picker
// read out of it does not grow with its size.
#pragma once

#include <cstddef>
#include <functional>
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
// kMaxPickerFileBytes; it is read in pieces, never held whole.
bool readPickerFile(const std::string &path, PickerFile &picker, std::string &error);
// The same with its faults told as "FILE:LINE: reason" for `fileName`
// (failures to open or read it still name `path`).
bool readPickerFile(const std::string &path, const std::string &fileName, PickerFile &picker, std::string &error);

// Called with each tab once it is read whole (its place in the file, from
// 0, and the tab); the items left in it are dropped when it returns.
using PickerTabReader = std::function<void(size_t index, PickerTab &tab)>;

// The same a tab at a time, for a caller that needs one tab at a time: only
// the few tabs being read are held. `picker` gets the character and every
// tab's name and line but no items; `onTab` has them first, and keeps what
// it takes out. A file refused may have handed over its first tabs by then
// (a fault is found where it lies, input that is not well-formed may be
// found only at its end).
bool readPickerTabs(const std::string &path, const std::string &fileName, PickerFile &picker,
                    const PickerTabReader &onTab, std::string &error);

} // namespace emu
