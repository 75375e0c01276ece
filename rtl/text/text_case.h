// Case mapping and collation, the same everywhere in the system.
//
// Case: a simple one-to-one mapping per UTF-16 code unit (ICU's u_toupper /
// u_tolower; "ß" stays, no locale special cases). Stored name hashes depend
// on it, so it never follows the machine's locale.
// Collation: ICU's root-locale collator, pinned, because stored string
// indexes are ordered by it. ANSI text is converted to UTF-16 first.
// All routines are thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "rtl/text/stored_text.h"

namespace rtl {

char16_t WideUpperChar(char16_t c);
char16_t WideLowerChar(char16_t c);
std::u16string WideUpperCase(std::u16string_view s);
std::u16string WideLowerCase(std::u16string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Collation order: < 0, 0 or > 0.
int WideCompareStr(std::u16string_view a, std::u16string_view b);   // case-sensitive
int WideCompareText(std::u16string_view a, std::u16string_view b);  // ignoring case
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
// The collation key of a text: keys compared byte by byte as unsigned bytes
// (std::string's own order) order as WideCompareStr does, so a sort can
// compute one key per text instead of collating every comparison. Equal
// texts for WideCompareStr have equal keys.
std::string WideSortKey(std::u16string_view s);
// The same key added to the end of `keys`, for keys kept in one block.
void AppendWideSortKey(std::u16string_view s, std::string& keys);
// Two stored texts of either width, read in place, in the order of their
// UTF-16 forms; 8-bit against 8-bit orders as AnsiCompareStr/Text.
int CompareStoredTexts(const TStoredText& a, const TStoredText& b, bool caseSensitive);

// Equality ignoring case by the one-to-one mapping (no collation): for names.
bool SameText(std::u16string_view a, std::u16string_view b);

}  // namespace rtl
