#include "rtl/text/text_case.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"
#include "rtl/text/wide_text_buffer.h"
#include "rtl/base/exceptions.h"

namespace rtl {
namespace {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr OpenRootCollator(UColAttributeValue strength) {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr c(ucol_open("", &status));
  if (U_FAILURE(status)) throw Exception(u"Cannot open the collator");
  ucol_setStrength(c.get(), strength);
  return c;
}

// One collator per strength for the whole process. Once set up they are
// only passed to ucol_strcoll, which takes a const collator: ICU makes its
// services safe for concurrent use through const APIs, so no clone per
// thread and no lock are needed.
const UCollator* Collator(bool caseSensitive) {
  static const CollatorPtr exact = OpenRootCollator(UCOL_TERTIARY);
  static const CollatorPtr ignoringCase = OpenRootCollator(UCOL_SECONDARY);
  return caseSensitive ? exact.get() : ignoringCase.get();
}

int Collate(std::u16string_view a, std::u16string_view b, bool caseSensitive) {
  UCollationResult r = ucol_strcoll(Collator(caseSensitive), a.data(), static_cast<int32_t>(a.size()),
                                    b.data(), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Most keys of an index are Latin words and numbers, and for them the root
// collator's order is known without it: digits sort before letters, each in
// their usual order; a letter with an accent (one that decomposes into an
// ASCII letter and one combining mark) weighs as its base letter with the
// mark as a secondary difference, above no mark; case is a tertiary
// difference with lower case first. `Rank` orders the primary weights (0:
// not a letter or digit), `Mark` is the combining mark (0: none), `Upper`
// the tertiary weight. Units from LatinLimit on are left to the collator.
struct TLatinWeight {
  uint8_t Rank = 0;
  bool Upper = false;
  char16_t Mark = 0;
};

constexpr char16_t LatinLimit = 0x180;

const std::array<TLatinWeight, LatinLimit>& LatinWeights() {
  static const std::array<TLatinWeight, LatinLimit> weights = [] {
    std::array<TLatinWeight, LatinLimit> w{};
    for (int c = 0; c < 0x80; ++c) w[c] = {AsciiCollationRanks[c], c >= 'A' && c <= 'Z', 0};
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    for (UChar32 c = 0x80; U_SUCCESS(status) && c < LatinLimit; ++c) {
      char16_t parts[4];
      UErrorCode itemStatus = U_ZERO_ERROR;
      const int32_t n = unorm2_getDecomposition(nfd, c, parts, 4, &itemStatus);
      if (U_SUCCESS(itemStatus) && n == 2 && parts[0] < 0x80 && w[parts[0]].Rank != 0 &&
          parts[1] >= 0x300 && parts[1] < 0x370)
        w[c] = {w[parts[0]].Rank, w[parts[0]].Upper, parts[1]};
    }
    return w;
  }();
  return weights;
}

constexpr int Undecided = 2;

// Readers of a text's code units by index, for the comparison below: 8-bit
// ANSI characters (as bytes: outside 0x80 to 0x9F they are the UTF-16 code
// units, and inside it they weigh as unknown characters, which the
// comparison leaves to the collator), UTF-16 in the host's order, or UTF-16
// stored little-endian at any address.
// At(i) is where unit i lies; NonAscii marks the bits of a 64-bit word of
// the text that only units outside ASCII set.
struct TAnsiUnits {
  static constexpr std::size_t PerWord = 8;
  static constexpr uint64_t NonAscii = 0x8080808080808080;
  const unsigned char* Data;
  unsigned operator[](std::size_t i) const { return Data[i]; }
  const void* At(std::size_t i) const { return Data + i; }
};

struct THostUnits {
  static constexpr std::size_t PerWord = 4;
  static constexpr uint64_t NonAscii = 0xFF80FF80FF80FF80;
  const char16_t* Data;
  unsigned operator[](std::size_t i) const { return Data[i]; }
  const void* At(std::size_t i) const { return Data + i; }
};

struct TStoredUnits {
  static constexpr std::size_t PerWord = 4;
  static constexpr uint64_t NonAscii =
      std::endian::native == std::endian::little ? 0xFF80FF80FF80FF80 : 0x80FF80FF80FF80FF;
  const unsigned char* Data;
  unsigned operator[](std::size_t i) const { return GetLE<uint16_t>(Data + 2 * i); }
  const void* At(std::size_t i) const { return Data + 2 * i; }
};

// An ASCII unit, or a Latin letter or digit ranked by itself. Equal in two
// texts ahead of their first difference, such a unit weighs alike in both
// (CollateLatin passes over it). The only contractions of the root collator
// that take in a letter or digit begin with it and go on with neither a
// letter nor a digit (an "l" with a middle dot); a letter or digit followed
// by such a unit or by the end therefore weighs as itself.
bool WeighsAlike(unsigned unit, const std::array<TLatinWeight, LatinLimit>& weights) {
  return unit < 0x80 || (unit < LatinLimit && weights[unit].Rank != 0);
}

template <typename Units>
bool StandsAlone(Units text, std::size_t length, std::size_t i,
                 const std::array<TLatinWeight, LatinLimit>& weights) {
  return i + 1 >= length || WeighsAlike(text[i + 1], weights);
}

// A letter or digit that, followed by `next` (0: the end), weighs as itself.
bool RanksAlone(unsigned unit, unsigned next, const std::array<TLatinWeight, LatinLimit>& weights) {
  return unit < LatinLimit && weights[unit].Rank != 0 && WeighsAlike(next, weights);
}

// Units at the start of both texts that are equal and ASCII, counted a
// word at a time (a whole number of words) where both texts are read alike.
template <typename UnitsA, typename UnitsB>
std::size_t EqualAsciiWords(UnitsA a, UnitsB b, std::size_t count) {
  if constexpr (!std::is_same_v<UnitsA, UnitsB>) {
    return 0;
  } else {
    std::size_t i = 0;
    for (; i + UnitsA::PerWord <= count; i += UnitsA::PerWord) {
      uint64_t x, y;
      std::memcpy(&x, a.At(i), sizeof x);
      std::memcpy(&y, b.At(i), sizeof y);
      if (x != y || (x & UnitsA::NonAscii) != 0) break;
    }
    return i;
  }
}

// The collator's order where the texts differ first in a letter or digit
// behind a common beginning of ASCII and accented letters (equal ASCII
// characters weigh alike, whatever they are); Undecided where only the
// collator can tell.
template <typename UnitsA, typename UnitsB>
int CollateLatin(UnitsA a, std::size_t lengthA, UnitsB b, std::size_t lengthB, bool caseSensitive) {
  const std::array<TLatinWeight, LatinLimit>& weights = LatinWeights();
  const std::size_t common = std::min(lengthA, lengthB);
  // The first differences of accent and of case, which count only where
  // every letter weighs alike before them.
  int markOrder = 0;
  int caseOrder = 0;
  for (std::size_t i = EqualAsciiWords(a, b, common); i < common; ++i) {
    const unsigned x = a[i];
    const unsigned y = b[i];
    if (x >= LatinLimit || y >= LatinLimit) return Undecided;
    const TLatinWeight wx = weights[x];
    const TLatinWeight wy = weights[y];
    if (x == y && WeighsAlike(x, weights)) continue;
    if (wx.Rank == 0 || wy.Rank == 0) return Undecided;
    if (wx.Rank != wy.Rank) {
      if (!StandsAlone(a, lengthA, i, weights) || !StandsAlone(b, lengthB, i, weights)) return Undecided;
      return wx.Rank < wy.Rank ? -1 : 1;
    }
    // Two marks weigh in an order of their own.
    if (markOrder == 0 && wx.Mark != wy.Mark) markOrder = wx.Mark == 0 ? -1 : (wy.Mark == 0 ? 1 : Undecided);
    if (caseOrder == 0 && wx.Upper != wy.Upper) caseOrder = wx.Upper ? 1 : -1;
  }
  if (lengthA == lengthB) return markOrder != 0 ? markOrder : (caseSensitive ? caseOrder : 0);
  // The longer text has one more primary weight when its next character is
  // a letter or digit.
  const auto weighsAlone = [&](auto longer, std::size_t length) {
    return RanksAlone(longer[common], common + 1 < length ? longer[common + 1] : 0, weights);
  };
  if (lengthA > lengthB ? !weighsAlone(a, lengthA) : !weighsAlone(b, lengthB)) return Undecided;
  return lengthA < lengthB ? -1 : 1;
}

template <typename UnitsA, typename UnitsB>
int CollateLatin(const TStoredText& a, const TStoredText& b, bool caseSensitive) {
  return CollateLatin(UnitsA{static_cast<const unsigned char*>(a.Data)}, a.Length,
                      UnitsB{static_cast<const unsigned char*>(b.Data)}, b.Length, caseSensitive);
}

// A prefix holds the places of up to PrefixPlaces leading units as long as
// each is a letter, a digit or a space that stands alone: the letter's or
// digit's rank one up, 1 for the space. Where two texts first differ in
// rank there, CollateLatin decides by rank whatever marks and case went
// before; a space against a letter or digit is left to the collator, whose
// root order puts the space's primary weight below theirs (spaces are not
// ignorable), and equal spaces weigh alike in both. An empty place is below
// every other but tells nothing, as the next unit may be anything.
constexpr int PrefixPlaceBits = CollationPrefixPlaceBits;
constexpr std::size_t PrefixPlaces = 64 / PrefixPlaceBits;
static_assert(11 + 25 + 1 < (1 << PrefixPlaceBits), "a rank fits its place");

// The place of an ASCII unit followed by another ASCII unit or the end,
// which always stands alone: 0 for one that ends the prefix.
constexpr std::array<uint8_t, 0x80> AsciiPrefixPlaces = [] {
  std::array<uint8_t, 0x80> places{};
  for (std::size_t c = 0; c < places.size(); ++c)
    places[c] = c == ' ' ? 1 : (AsciiCollationRanks[c] == 0 ? 0 : static_cast<uint8_t>(AsciiCollationRanks[c] + 1));
  return places;
}();

template <typename Units>
uint64_t RankPrefix(Units text, std::size_t length) {
  uint64_t prefix = 0;
  const std::size_t end = std::min(length, PrefixPlaces);
  // Sorts take the prefix of every key, and keys are mostly ASCII: ASCII
  // units followed by ASCII or the end stand alone and need no Latin table.
  unsigned units = 0;
  for (std::size_t i = 0, read = std::min(length, PrefixPlaces + 1); i < read; ++i) units |= text[i];
  if (units < 0x80) {
    for (std::size_t i = 0; i < end; ++i) {
      const unsigned place = AsciiPrefixPlaces[text[i]];
      if (place == 0) break;
      prefix |= uint64_t{place} << (PrefixPlaceBits * (PrefixPlaces - 1 - i));
    }
    return prefix;
  }
  const std::array<TLatinWeight, LatinLimit>& weights = LatinWeights();
  for (std::size_t i = 0; i < end; ++i) {
    const unsigned unit = text[i];
    if (unit >= LatinLimit || !StandsAlone(text, length, i, weights)) break;
    const unsigned place = unit == u' ' ? 1 : (weights[unit].Rank == 0 ? 0 : weights[unit].Rank + 1u);
    if (place == 0) break;
    prefix |= uint64_t{place} << (PrefixPlaceBits * (PrefixPlaces - 1 - i));
  }
  return prefix;
}

}  // namespace

// ASCII letters, most of what names and texts hold, are mapped without a
// call into ICU, whose answer for them is the same.
char16_t WideUpperChar(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
  UChar32 u = u_toupper(c);
  return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

char16_t WideLowerChar(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
  UChar32 u = u_tolower(c);
  return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

std::u16string WideUpperCase(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = WideUpperChar(c);
  return r;
}

std::u16string WideLowerCase(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = WideLowerChar(c);
  return r;
}

// An ANSI character keeps its byte when its case partner is not in the code
// page; ASCII maps as in WideUpperChar.
std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
      continue;
    }
    char16_t u = WideUpperChar(AnsiCharToWide(c));
    if (FitsAnsiCodePage(std::u16string_view(&u, 1))) c = WideCharToAnsi(u);
  }
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
      continue;
    }
    char16_t l = WideLowerChar(AnsiCharToWide(c));
    if (FitsAnsiCodePage(std::u16string_view(&l, 1))) c = WideCharToAnsi(l);
  }
  return r;
}

namespace {

int CompareWide(std::u16string_view a, std::u16string_view b, bool caseSensitive) {
  const int quick = CollateLatin(THostUnits{a.data()}, a.size(), THostUnits{b.data()}, b.size(), caseSensitive);
  return quick != Undecided ? quick : Collate(a, b, caseSensitive);
}

}  // namespace

// Only the collator needs the texts as UTF-16 (the code page's first half
// is ASCII): they are copied for it alone.
int CompareStoredTexts(const TStoredText& a, const TStoredText& b, bool caseSensitive) {
  const int quick = a.Wide ? (b.Wide ? CollateLatin<TStoredUnits, TStoredUnits>(a, b, caseSensitive)
                                     : CollateLatin<TStoredUnits, TAnsiUnits>(a, b, caseSensitive))
                           : (b.Wide ? CollateLatin<TAnsiUnits, TStoredUnits>(a, b, caseSensitive)
                                     : CollateLatin<TAnsiUnits, TAnsiUnits>(a, b, caseSensitive));
  if (quick != Undecided) return quick;
  TWideTextBuffer wideA, wideB;
  return Collate(wideA.Assign(a), wideB.Assign(b), caseSensitive);
}

uint64_t CollationPrefix(const TStoredText& text) {
  const auto* data = static_cast<const unsigned char*>(text.Data);
  return text.Wide ? RankPrefix(TStoredUnits{data}, text.Length) : RankPrefix(TAnsiUnits{data}, text.Length);
}

std::size_t AlikeWeighingUnits(const TStoredText& text) {
  const std::array<TLatinWeight, LatinLimit>& weights = LatinWeights();
  const auto* data = static_cast<const unsigned char*>(text.Data);
  const auto count = [&](auto units) {
    using TUnits = decltype(units);
    std::size_t i = 0;
    // ASCII a word at a time: keys are mostly ASCII.
    for (; i + TUnits::PerWord <= text.Length; i += TUnits::PerWord) {
      uint64_t word;
      std::memcpy(&word, units.At(i), sizeof word);
      if ((word & TUnits::NonAscii) != 0) break;
    }
    while (i < text.Length && WeighsAlike(units[i], weights)) ++i;
    return i;
  };
  return text.Wide ? count(TStoredUnits{data}) : count(TAnsiUnits{data});
}

int CollateAtFirstLatinDifference(unsigned x, unsigned nextX, unsigned y, unsigned nextY) {
  const std::array<TLatinWeight, LatinLimit>& weights = LatinWeights();
  // The longer text has one more primary weight when its next character is
  // a letter or digit, as in CollateLatin.
  if (x == 0) return RanksAlone(y, nextY, weights) ? -1 : 0;
  if (y == 0) return RanksAlone(x, nextX, weights) ? 1 : 0;
  if (!RanksAlone(x, nextX, weights) || !RanksAlone(y, nextY, weights)) return 0;
  const unsigned rankX = weights[x].Rank;
  const unsigned rankY = weights[y].Rank;
  return rankX < rankY ? -1 : (rankX > rankY ? 1 : 0);
}

int WideCompareStr(std::u16string_view a, std::u16string_view b) { return CompareWide(a, b, true); }
int WideCompareText(std::u16string_view a, std::u16string_view b) { return CompareWide(a, b, false); }
int AnsiCompareStr(std::string_view a, std::string_view b) {
  return CompareStoredTexts({a.data(), a.size(), false}, {b.data(), b.size(), false}, true);
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareStoredTexts({a.data(), a.size(), false}, {b.data(), b.size(), false}, false);
}

void AppendWideSortKey(std::u16string_view s, std::string& keys) {
  const UCollator* collator = Collator(true);
  const int32_t length = static_cast<int32_t>(s.size());
  const std::size_t start = keys.size();
  // Latin texts need somewhat more than two bytes a character; a longer key
  // is asked for again at its size.
  int32_t room = static_cast<int32_t>(s.size() * 3 + 16);
  keys.resize(start + static_cast<std::size_t>(room));
  int32_t size = ucol_getSortKey(collator, s.data(), length, reinterpret_cast<uint8_t*>(keys.data() + start), room);
  if (size > room) {
    room = size;
    keys.resize(start + static_cast<std::size_t>(room));
    size = ucol_getSortKey(collator, s.data(), length, reinterpret_cast<uint8_t*>(keys.data() + start), room);
  }
  if (size <= 0) {
    keys.resize(start);
    throw Exception(u"Cannot compute a collation key");
  }
  keys.resize(start + static_cast<std::size_t>(size - 1));  // without the closing zero byte
}

std::string WideSortKey(std::u16string_view s) {
  std::string key;
  AppendWideSortKey(s, key);
  return key;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && WideUpperChar(a[i]) != WideUpperChar(b[i])) return false;
  return true;
}

bool StartsWithText(std::u16string_view s, std::size_t at, std::u16string_view word) {
  return !word.empty() && at <= s.size() && s.size() - at >= word.size() && SameText(s.substr(at, word.size()), word);
}

}  // namespace rtl
