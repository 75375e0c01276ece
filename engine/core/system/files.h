// Temporary file names and file tests of the engine.
//
// Temporary files live in the system's temporary folder ($TMPDIR or /tmp,
// read once) and are created atomically and exclusively with mode 0600
// under a name of "ADL" and random hexadecimal digits (rtl/temp_file.h), so
// no other user can guess, take or read them. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace adl {

// The system's temporary folder, ending in "/".
const std::u16string& ADLTempPath();

// Creates a new empty temporary file in ADLTempPath and returns its name;
// the caller deletes it.
std::u16string ADLGetTempFileName();

// Whether a file exists (links followed): the UTF-16 name when it is not
// empty, else the 8-bit (ANSI) name; false when both are empty.
bool ADLFileExists(std::string_view fileName, std::u16string_view fileNameUnicode);
bool ADLFileExistsA(const char* name);
bool ADLFileExistsW(const char16_t* name);

}  // namespace adl
