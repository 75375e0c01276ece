// Case mapping and collation, the same everywhere in the system.
//
// Case: a simple one-to-one mapping per UTF-16 code unit (ICU's u_toupper /
// u_tolower; "ß" stays, no locale special cases). Stored name hashes depend
// on it, so it never follows the machine's locale.
// Collation: ICU's root-locale collator, pinned, because stored string
// indexes are ordered by it. ANSI text is converted to UTF-16 first.
// All routines are thread-safe.
#pragma once

#include <bit>
#include <cstdint>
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
// The primary weights of a text's first letters, digits and spaces in one
// word, for sorts that compare many texts: where the prefixes of two texts
// differ in a place both fill, CompareStoredTexts (in either case mode)
// orders the texts as CompareCollationPrefixes orders their prefixes;
// elsewhere (equal prefixes, or one ending first) only CompareStoredTexts
// can tell, and CompareCollationPrefixes answers 0. A prefix holds a weight
// in each place of CollationPrefixPlaceBits bits, the first unit's in the
// highest; an empty place (0) ends it.
uint64_t CollationPrefix(const TStoredText& text);
inline constexpr int CollationPrefixPlaceBits = 6;
inline int CompareCollationPrefixes(uint64_t a, uint64_t b) {
  constexpr uint64_t placeMask = (uint64_t{1} << CollationPrefixPlaceBits) - 1;
  const uint64_t differ = a ^ b;
  if (differ == 0) return 0;
  const int shift = (std::bit_width(differ) - 1) / CollationPrefixPlaceBits * CollationPrefixPlaceBits;
  if (((a >> shift) & placeMask) == 0 || ((b >> shift) & placeMask) == 0) return 0;
  return a < b ? -1 : 1;
}

// Equality ignoring case by the one-to-one mapping (no collation): for names.
bool SameText(std::u16string_view a, std::u16string_view b);

}  // namespace rtl
