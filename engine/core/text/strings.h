// Small text routines of the engine: lengths, case, comparison, name lists,
// wiping of secrets and unique names for temporary objects.
//
// Case and comparison go through the runtime's one case mapping and pinned
// collation (rtl/text_case.h). All routines are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

class TADLWideStringList;

// Length of a zero-terminated 8-bit string; 0 for a null pointer.
std::size_t ADLStrLen(const char* p);
// The units of unitSize bytes (1 or 2) before the first zero unit of text,
// looking at no more than limit units: limit when none is zero. A record
// field's text is measured here on every read and append.
int64_t TerminatedTextUnits(const uint8_t* text, int64_t limit, int32_t unitSize);

std::u16string ADLWideUpperCase(std::u16string_view s);
std::u16string ADLWideLowerCase(std::u16string_view s);
// < 0, 0 or > 0 in collation order, exact or ignoring case.
int32_t ADLWideCompareStr(std::u16string_view s1, std::u16string_view s2, bool caseSensitive);

// True when a code unit of s is above 255 (the text needs UTF-16 storage).
bool HasWideChars(std::u16string_view s);

// Adds the names of a list separated by ";" or "," to `list`: pieces between
// separators trimmed (an empty piece is skipped, a blank one adds an empty
// name), the piece after the last separator trimmed when not empty, and a
// text without separators whole and untrimmed.
void SplitNameList(std::u16string_view text, TADLWideStringList& list);
void SplitNameList(std::u16string_view text, std::vector<std::u16string>& names);

// Empty s, overwriting its buffer first unless onlyIfEncrypted is set and no
// encryption is in use in this process.
void WipeAnsiString(std::string& s, bool onlyIfEncrypted);
void WipeWideString(std::u16string& s, bool onlyIfEncrypted);

// Prefix + a random signed decimal + "_" + the calling thread's id: names for
// temporary tables, indexes and constraints.
std::string GenerateUniqueName(std::string_view prefix);

}  // namespace adl
