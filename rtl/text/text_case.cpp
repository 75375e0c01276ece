#include "rtl/text/text_case.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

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

// Most keys of an index start with plain ASCII letters and digits, and for
// them the root collator's order is known without it: digits sort before
// letters, each in their usual order, and case is a tertiary difference with
// lower case first. `Rank` orders the primary weights (0: not a letter or
// digit); `Upper` is the tertiary one.
struct TAsciiWeight {
  uint8_t Rank = 0;
  bool Upper = false;
};

constexpr std::array<TAsciiWeight, 128> AsciiWeights = [] {
  std::array<TAsciiWeight, 128> w{};
  for (int c = '0'; c <= '9'; ++c) w[c] = {static_cast<uint8_t>(1 + c - '0'), false};
  for (int c = 'a'; c <= 'z'; ++c) {
    w[c] = {static_cast<uint8_t>(11 + c - 'a'), false};
    w[c - 'a' + 'A'] = {static_cast<uint8_t>(11 + c - 'a'), true};
  }
  return w;
}();

constexpr int Undecided = 2;

template <typename Char>
unsigned Unit(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c);
}

// The only contractions of the root collator that take in an ASCII
// character pair it with a non-ASCII one ("l" with a middle dot). A
// character followed by ASCII or by the end therefore weighs as itself.
template <typename Char>
bool StandsAlone(std::basic_string_view<Char> text, std::size_t i) {
  return i + 1 >= text.size() || Unit(text[i + 1]) < 0x80;
}

// Units at the start of both texts that are equal and ASCII, counted a
// word at a time (a whole number of words).
template <typename Char>
std::size_t EqualAsciiWords(const Char* a, const Char* b, std::size_t count) {
  constexpr std::size_t perWord = sizeof(uint64_t) / sizeof(Char);
  constexpr uint64_t nonAscii = sizeof(Char) == 1 ? 0x8080808080808080 : 0xFF80FF80FF80FF80;
  std::size_t i = 0;
  for (; i + perWord <= count; i += perWord) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y || (x & nonAscii) != 0) break;
  }
  return i;
}

// The collator's order where the texts differ first in a letter or digit
// behind a common ASCII beginning (equal characters weigh alike, whatever
// they are); Undecided where only the collator can tell.
template <typename Char>
int CollateAscii(std::basic_string_view<Char> a, std::basic_string_view<Char> b,
                 bool caseSensitive) {
  const std::size_t common = std::min(a.size(), b.size());
  int caseOrder = 0;  // the first difference of case, which counts only at equal letters
  for (std::size_t i = EqualAsciiWords(a.data(), b.data(), common); i < common; ++i) {
    const unsigned x = Unit(a[i]);
    const unsigned y = Unit(b[i]);
    if (x >= 0x80 || y >= 0x80) return Undecided;
    if (x == y) continue;
    const TAsciiWeight wx = AsciiWeights[x];
    const TAsciiWeight wy = AsciiWeights[y];
    if (wx.Rank == 0 || wy.Rank == 0) return Undecided;
    if (wx.Rank != wy.Rank) {
      if (!StandsAlone(a, i) || !StandsAlone(b, i)) return Undecided;
      return wx.Rank < wy.Rank ? -1 : 1;
    }
    if (caseOrder == 0) caseOrder = wx.Upper ? 1 : -1;
  }
  if (a.size() == b.size()) return caseSensitive ? caseOrder : 0;
  // The longer text has one more primary weight when its next character is
  // a letter or digit.
  const auto& longer = a.size() > b.size() ? a : b;
  const unsigned next = Unit(longer[common]);
  if (next >= 0x80 || AsciiWeights[next].Rank == 0 || !StandsAlone(longer, common))
    return Undecided;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

char16_t WideUpperChar(char16_t c) {
  UChar32 u = u_toupper(c);
  return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

char16_t WideLowerChar(char16_t c) {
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

// An ANSI character keeps its byte when its case partner is not in the code page.
std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    char16_t u = WideUpperChar(AnsiCharToWide(c));
    if (FitsAnsiCodePage(std::u16string_view(&u, 1))) c = WideCharToAnsi(u);
  }
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    char16_t l = WideLowerChar(AnsiCharToWide(c));
    if (FitsAnsiCodePage(std::u16string_view(&l, 1))) c = WideCharToAnsi(l);
  }
  return r;
}

namespace {

int CompareWide(std::u16string_view a, std::u16string_view b, bool caseSensitive) {
  const int quick = CollateAscii(a, b, caseSensitive);
  return quick != Undecided ? quick : Collate(a, b, caseSensitive);
}

// The code page's first half is ASCII: only the collator needs the UTF-16.
int CompareAnsi(std::string_view a, std::string_view b, bool caseSensitive) {
  const int quick = CollateAscii(a, b, caseSensitive);
  if (quick != Undecided) return quick;
  TWideTextBuffer wideA, wideB;
  return Collate(wideA.AssignAnsi(a), wideB.AssignAnsi(b), caseSensitive);
}

}  // namespace

int WideCompareStr(std::u16string_view a, std::u16string_view b) { return CompareWide(a, b, true); }
int WideCompareText(std::u16string_view a, std::u16string_view b) { return CompareWide(a, b, false); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareAnsi(a, b, true); }
int AnsiCompareText(std::string_view a, std::string_view b) { return CompareAnsi(a, b, false); }

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && WideUpperChar(a[i]) != WideUpperChar(b[i])) return false;
  return true;
}

}  // namespace rtl
