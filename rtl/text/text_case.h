// Case mapping and collation, the same everywhere in the system.
//
// Case: a simple one-to-one mapping per UTF-16 code unit (ICU's u_toupper /
// u_tolower; "ß" stays, no locale special cases). Stored name hashes depend
// on it, so it never follows the machine's locale.
// Collation: ICU's root-locale collator, pinned, because stored string
// indexes are ordered by it. ANSI text is converted to UTF-16 first.
// All routines are thread-safe.
#pragma once

#include <array>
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

// For a search that compares one text with many: the units at the start of
// the text that weigh alike wherever two texts both hold them ahead of their
// first difference (ASCII, and Latin letters CompareStoredTexts ranks
// itself).
std::size_t AlikeWeighingUnits(const TStoredText& text);
// The primary rank of an ASCII letter or digit (digits first, case
// ignored), 0 for any other unit below 0x80: the ranks CompareStoredTexts
// gives them.
inline constexpr std::array<uint8_t, 0x80> AsciiCollationRanks = [] {
  std::array<uint8_t, 0x80> ranks{};
  for (int c = '0'; c <= '9'; ++c) ranks[c] = static_cast<uint8_t>(1 + c - '0');
  for (int c = 'a'; c <= 'z'; ++c) ranks[c] = ranks[c - 'a' + 'A'] = static_cast<uint8_t>(11 + c - 'a');
  return ranks;
}();
// CollateAtFirstDifference for units outside ASCII.
int CollateAtFirstLatinDifference(unsigned x, unsigned nextX, unsigned y, unsigned nextY);
// Two texts equal up to a place, where they hold the different units x and
// y (0: the text ends there), with only alike-weighing units before it;
// nextX and nextY are the units after x and y (0: the text ends). Their
// order as CompareStoredTexts gives it in either case mode where these
// units tell it (a letter or digit against one of another rank or against
// the other text's end), 0 where only CompareStoredTexts can tell. Inline
// for ASCII: a search compares its key with every entry it meets.
inline int CollateAtFirstDifference(unsigned x, unsigned nextX, unsigned y, unsigned nextY) {
  if ((x | nextX | y | nextY) >= 0x80) return CollateAtFirstLatinDifference(x, nextX, y, nextY);
  // Before an ASCII unit or the end every letter or digit weighs as itself.
  const unsigned rankX = AsciiCollationRanks[x];
  const unsigned rankY = AsciiCollationRanks[y];
  if (x == 0) return rankY != 0 ? -1 : 0;
  if (y == 0) return rankX != 0 ? 1 : 0;
  if (rankX == 0 || rankY == 0) return 0;
  return rankX < rankY ? -1 : (rankX > rankY ? 1 : 0);
}

// Equality ignoring case by the one-to-one mapping (no collation): for names.
bool SameText(std::u16string_view a, std::u16string_view b);
// Whether `s` holds the (non-empty) `word` at `at`, ignoring case as SameText.
bool StartsWithText(std::u16string_view s, std::size_t at, std::u16string_view word);
// ASCII letters in upper case, every other unit as it is: for pattern letters.
inline char16_t AsciiUpperChar(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

}  // namespace rtl
