// Temporary files: created atomically and exclusively with mode 0600, named
// "ADL" followed by random hexadecimal digits and ".tmp", so a name is never
// predictable. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// $TMPDIR when it is set and not empty, else "/tmp"; always ends with "/".
std::u16string TempDirectory();

// Creates a new empty file in `directory` (TempDirectory() when empty) and
// returns its full name; the file is closed and the caller deletes it.
// Raises EOSError when the file cannot be made.
std::u16string CreateTempFile(std::u16string_view directory = {},
                              std::u16string_view prefix = u"ADL");

}  // namespace rtl
