#include "engine/core/text/like_pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtl/base/assert.h"
#include "rtl/text/text_case.h"

namespace adl {

// Single-character equality; the collation is asked once per pair of
// characters, since a text is compared with the same pattern character
// again and again.
template <typename Char>
class TLikeCharEquality {
public:
  explicit TLikeCharEquality(bool caseInsensitive) : FCaseInsensitive(caseInsensitive) {}

  bool operator()(Char a, Char b) {
    if (a == b) return true;
    if (!FCaseInsensitive) return false;
    using Unsigned = std::make_unsigned_t<Char>;
    const uint32_t key = (uint32_t(Unsigned(a)) << 16) | Unsigned(b);
    auto it = FKnown.find(key);
    if (it != FKnown.end()) return it->second;
    const bool equal = Collate(std::basic_string_view<Char>(&a, 1),
                               std::basic_string_view<Char>(&b, 1)) == 0;
    FKnown.emplace(key, equal);
    return equal;
  }

private:
  static int Collate(std::string_view a, std::string_view b) { return rtl::AnsiCompareText(a, b); }
  static int Collate(std::u16string_view a, std::u16string_view b) {
    return rtl::WideCompareText(a, b);
  }

  bool FCaseInsensitive;
  std::unordered_map<uint32_t, bool> FKnown;
};

// A pattern position: a literal character, "_" or "%".
enum class TLikeElement : uint8_t { Literal, AnyOne, AnyRun };

namespace {

// Working storage grown past this (a long memo matched once) is given back
// after the match.
constexpr std::size_t KeptScratchSize = 65536;

template <typename T>
void TrimLarge(std::vector<T>& v) {
  if (v.capacity() > KeptScratchSize) std::vector<T>().swap(v);
}

// The common patterns, literal runs between single "%"s compared exactly,
// need no table: the first run must begin the text, the last end it, and
// each run between them is best placed at its leftmost place after the one
// before, which leaves the most text for the runs after it. Not for "_",
// "%%" or a case-insensitive match.
bool IsLiteralRuns(const std::vector<TLikeElement>& kinds, bool caseInsensitive) {
  if (caseInsensitive) return false;
  for (std::size_t j = 0; j < kinds.size(); ++j) {
    if (kinds[j] == TLikeElement::AnyOne) return false;
    if (kinds[j] == TLikeElement::AnyRun && j + 1 < kinds.size() && kinds[j + 1] == TLikeElement::AnyRun)
      return false;
  }
  return true;
}

// A text character as it reads for the comparison: unchanged, or mapped as
// LOWER / UPPER map text, character by character.
struct TSameChar {
  template <typename Char>
  Char operator()(Char c) const {
    return c;
  }
};

template <bool Upper>
struct TChangedCaseChar {
  // ASCII maps as the case rules of either width map it, without a call:
  // the search for a run maps each text character it passes.
  template <typename Char>
  static Char MapASCII(Char c) {
    if (Upper) return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - 0x20) : c;
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + 0x20) : c;
  }
  char16_t operator()(char16_t c) const {
    if (c < 0x80) return MapASCII(c);
    return Upper ? rtl::WideUpperChar(c) : rtl::WideLowerChar(c);
  }
  char operator()(char c) const {
    if (static_cast<unsigned char>(c) < 0x80) return MapASCII(c);
    const std::string_view one(&c, 1);
    return (Upper ? rtl::AnsiUpperCase(one) : rtl::AnsiLowerCase(one)).front();
  }
};

// The n characters of v from at, known to lie inside it: a run's bounds are
// checked where they are laid out, not again per text.
template <typename Char>
std::basic_string_view<Char> Part(std::basic_string_view<Char> v, std::size_t at, std::size_t n) {
  ADL_ASSERT(at <= v.size() && n <= v.size() - at);
  return {v.data() + at, n};
}

// Whether text, its characters mapped, is run.
template <typename Char, typename Map>
bool SameRun(std::basic_string_view<Char> text, std::basic_string_view<Char> run, Map map) {
  if constexpr (std::is_same_v<Map, TSameChar>) {
    return text == run;
  } else {
    if (text.size() != run.size()) return false;
    for (std::size_t i = 0; i < run.size(); ++i)
      if (map(text[i]) != run[i]) return false;
    return true;
  }
}

// The text characters a run's first character can read as, found before the
// run is compared: exactly that character, or, when text characters are
// mapped, either ASCII case of it and any non-ASCII character (the case
// rules may map one into ASCII). Candidates are a superset; SameRun decides.
template <typename Char>
struct TRunStart {
  using Unsigned = std::make_unsigned_t<Char>;
  Unsigned Target;
  Unsigned Fold = 0;         // OR-ed into a character before it is compared
  bool AnyNonASCII = false;  // every character from 0x80 on is a candidate

  template <typename Map>
  TRunStart(Char first, Map) : Target(Unsigned(first)) {
    if constexpr (!std::is_same_v<Map, TSameChar>) {
      AnyNonASCII = true;
      const Unsigned folded = Target | 0x20;
      if (folded >= Unsigned('a') && folded <= Unsigned('z')) {
        Fold = 0x20;
        Target = folded;
      }
    }
  }
  bool Candidate(Char c) const {
    const auto u = Unsigned(c);
    return Unsigned(u | Fold) == Target || (AnyNonASCII && u >= 0x80);
  }
};

// The first candidate place in [from, end), else npos. Eight bytes are
// tested at once: a unit equals the target when its XOR with it is zero,
// and subtracting one from each unit borrows into the top bit of every zero
// unit (and, through a borrow, possibly of one above it: the word's units
// are then tested one by one, which only costs time).
template <typename Char>
std::size_t NextRunStart(std::basic_string_view<Char> text, std::size_t from, std::size_t end,
                         const TRunStart<Char>& start) {
  constexpr std::size_t unitBits = sizeof(Char) * 8;
  constexpr std::size_t units = sizeof(uint64_t) / sizeof(Char);
  constexpr uint64_t ones = unitBits == 8 ? 0x0101010101010101 : 0x0001000100010001;
  constexpr uint64_t tops = ones << (unitBits - 1);
  constexpr uint64_t nonASCII = ones * ((uint64_t(1) << unitBits) - 0x80);
  const uint64_t fold = ones * start.Fold;
  const uint64_t target = ones * start.Target;
  std::size_t at = from;
  for (; at + units <= end; at += units) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    const uint64_t x = (word | fold) ^ target;
    const uint64_t hit = ((x - ones) & ~x & tops) | (start.AnyNonASCII ? word & nonASCII : 0);
    if (hit == 0) continue;
    for (std::size_t k = 0; k < units; ++k)
      if (start.Candidate(text[at + k])) return at + k;
  }
  for (; at < end; ++at)
    if (start.Candidate(text[at])) return at;
  return std::basic_string_view<Char>::npos;
}

// The first place from `from` on where run begins in the mapped text. An
// unmapped 8-bit search is the library's (memchr); the others look for the
// run's first character before comparing the run.
template <typename Char, typename Map>
std::size_t FindRun(std::basic_string_view<Char> text, std::basic_string_view<Char> run, std::size_t from, Map map) {
  if constexpr (std::is_same_v<Map, TSameChar> && std::is_same_v<Char, char>) {
    return text.find(run, from);
  } else {
    if (run.size() > text.size() || from > text.size() - run.size()) return std::basic_string_view<Char>::npos;
    if (run.empty()) return from;
    const TRunStart<Char> start(run.front(), map);
    const std::size_t end = text.size() - run.size() + 1;
    for (std::size_t at = from; (at = NextRunStart(text, at, end, start)) != std::basic_string_view<Char>::npos; ++at)
      if (SameRun(Part(text, at, run.size()), run, map)) return at;
    return std::basic_string_view<Char>::npos;
  }
}

}  // namespace

// Where the literal runs of such a pattern lie, found once per pattern: the
// first begins the text, the last ends it, each between is searched for.
struct TLiteralRuns {
  bool Whole = false;  // no "%": the pattern is one run
  std::size_t FirstLength = 0;
  std::size_t LastStart = 0;  // the last run reaches the pattern's end
  std::vector<std::pair<std::size_t, std::size_t>> Middle;  // start, length

  explicit TLiteralRuns(const std::vector<TLikeElement>& kinds) {
    const auto runEnd = [&](std::size_t from) {
      std::size_t j = from;
      while (j < kinds.size() && kinds[j] == TLikeElement::Literal) ++j;
      return j;
    };
    std::size_t j = runEnd(0);
    if (j == kinds.size()) {
      Whole = true;
      return;
    }
    FirstLength = j;
    LastStart = kinds.size();
    while (LastStart > 0 && kinds[LastStart - 1] == TLikeElement::Literal) --LastStart;
    // j stands on a "%"; the one before the last run ends the middle runs.
    while (j + 1 < LastStart) {
      const std::size_t from = j + 1;
      j = runEnd(from);
      Middle.emplace_back(from, j - from);
    }
  }
};

namespace {

template <typename Char, typename Map>
bool MatchLiteralRuns(std::basic_string_view<Char> str, std::basic_string_view<Char> pattern,
                      const TLiteralRuns& runs, Map map) {
  if (runs.Whole) return SameRun(str, pattern, map);
  const std::size_t lastLength = pattern.size() - runs.LastStart;
  if (str.size() < runs.FirstLength + lastLength) return false;
  if (!SameRun(Part(str, 0, runs.FirstLength), Part(pattern, 0, runs.FirstLength), map)) return false;
  const std::size_t end = str.size() - lastLength;
  if (!SameRun(Part(str, end, lastLength), Part(pattern, runs.LastStart, lastLength), map)) return false;
  const std::basic_string_view<Char> between = Part(str, 0, end);
  std::size_t at = runs.FirstLength;
  for (const auto& [from, length] : runs.Middle) {
    const std::size_t found = FindRun(between, Part(pattern, from, length), at, map);
    if (found == std::basic_string_view<Char>::npos) return false;
    at = found + length;
  }
  return true;
}

}  // namespace

// The pattern as elements, and the text it was made from; an escape
// character makes the character after it a literal (a final escape
// character stands for itself).
template <typename Char>
struct TADLLikeMatcher::TCompiled {
  std::basic_string<Char> Source;
  std::optional<Char> Escape;
  bool CaseInsensitive = false;
  std::vector<TLikeElement> Kinds;
  std::vector<Char> Chars;
  // Set for literal runs between single "%"s compared exactly.
  std::optional<TLiteralRuns> LiteralRuns;
  TLikeCharEquality<Char> Equal{false};
  std::vector<char> Next;
  std::vector<char> Cur;

  void Compile(std::basic_string_view<Char> pattern, std::optional<Char> escape, bool caseInsensitive) {
    if (caseInsensitive != CaseInsensitive) Equal = TLikeCharEquality<Char>(caseInsensitive);
    Source.assign(pattern);
    Escape = escape;
    CaseInsensitive = caseInsensitive;
    Kinds.clear();
    Chars.clear();
    for (std::size_t j = 0; j < pattern.size(); ++j) {
      Char c = pattern[j];
      TLikeElement kind = c == Char('%')   ? TLikeElement::AnyRun
                          : c == Char('_') ? TLikeElement::AnyOne
                                           : TLikeElement::Literal;
      if (escape && c == *escape && j + 1 < pattern.size()) {
        c = pattern[++j];
        kind = TLikeElement::Literal;
      }
      Kinds.push_back(kind);
      Chars.push_back(c);
    }
    LiteralRuns.reset();
    if (IsLiteralRuns(Kinds, caseInsensitive)) LiteralRuns.emplace(Kinds);
  }

  // Matches[i] after processing pattern element j tells whether str[i..]
  // matches the elements from j on; elements are processed from the end.
  template <typename Map>
  bool Matches(std::basic_string_view<Char> str, Map map) {
    if (LiteralRuns)
      return MatchLiteralRuns(str, std::basic_string_view<Char>(Chars.data(), Chars.size()), *LiteralRuns, map);
    const std::size_t n = str.size();
    const std::size_t m = Kinds.size();
    Next.assign(n + 1, 0);
    Cur.assign(n + 1, 0);
    Next[n] = 1;  // both at their end
    for (std::size_t j = m; j-- > 0;) {
      const TLikeElement kind = Kinds[j];
      if (kind == TLikeElement::AnyRun && j + 1 == m) {
        std::fill(Cur.begin(), Cur.end(), 1);  // a final "%" matches any rest
      } else {
        Cur[n] = 0;  // the text ended before the pattern
        bool anyLater = false;
        for (std::size_t i = n; i-- > 0;) {
          if (kind == TLikeElement::AnyRun) {
            anyLater = anyLater || Next[i];
            Cur[i] = anyLater;
          } else {
            Cur[i] = (kind == TLikeElement::AnyOne || Equal(map(str[i]), Chars[j])) && Next[i + 1];
          }
        }
      }
      std::swap(Cur, Next);
    }
    const bool matched = Next[0] != 0;
    TrimLarge(Next);
    TrimLarge(Cur);
    return matched;
  }

  bool Matches(std::basic_string_view<Char> str, TLikeTextCase textCase) {
    switch (textCase) {
      case TLikeTextCase::Lower: return Matches(str, TChangedCaseChar<false>{});
      case TLikeTextCase::Upper: return Matches(str, TChangedCaseChar<true>{});
      case TLikeTextCase::Same: break;
    }
    return Matches(str, TSameChar{});
  }
};

TADLLikeMatcher::TADLLikeMatcher() = default;
TADLLikeMatcher::~TADLLikeMatcher() = default;

template <typename Char>
void TADLLikeMatcher::PrepareCompiled(std::unique_ptr<TCompiled<Char>>& compiled, std::basic_string_view<Char> pattern,
                                      std::optional<Char> escape, bool caseInsensitive) {
  if (!compiled)
    compiled = std::make_unique<TCompiled<Char>>();
  else if (compiled->Source == pattern && compiled->Escape == escape && compiled->CaseInsensitive == caseInsensitive)
    return;
  compiled->Compile(pattern, escape, caseInsensitive);
}

void TADLLikeMatcher::Prepare(std::string_view pattern, std::optional<char> escape, bool caseInsensitive) {
  PrepareCompiled(FNarrow, pattern, escape, caseInsensitive);
}

void TADLLikeMatcher::Prepare(std::u16string_view pattern, std::optional<char16_t> escape, bool caseInsensitive) {
  PrepareCompiled(FWide, pattern, escape, caseInsensitive);
}

bool TADLLikeMatcher::Matches(std::string_view text, TLikeTextCase textCase) {
  ADL_ASSERT(FNarrow != nullptr);
  return FNarrow->Matches(text, textCase);
}

bool TADLLikeMatcher::Matches(std::u16string_view text, TLikeTextCase textCase) {
  ADL_ASSERT(FWide != nullptr);
  return FWide->Matches(text, textCase);
}

bool MatchLikePattern(std::string_view str, std::string_view pattern, bool caseInsensitive,
                      std::optional<char> escape) {
  TADLLikeMatcher matcher;
  matcher.Prepare(pattern, escape, caseInsensitive);
  return matcher.Matches(str);
}

bool MatchLikePatternW(std::u16string_view str, std::u16string_view pattern, bool caseInsensitive,
                       std::optional<char16_t> escape) {
  TADLLikeMatcher matcher;
  matcher.Prepare(pattern, escape, caseInsensitive);
  return matcher.Matches(str);
}

bool TADLLikePrefix::Prepare(std::string_view pattern, bool caseInsensitive) {
  FPrefix.clear();
  FKnown.clear();
  if (pattern.empty() || pattern.back() != '%') return false;
  const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
  if (prefix.find_first_of("%_") != std::string_view::npos) return false;
  FPrefix = prefix;
  FCaseInsensitive = caseInsensitive;
  if (caseInsensitive) FKnown.assign(FPrefix.size(), {});
  return true;
}

bool TADLLikePrefix::EqualIgnoringCase(std::size_t position, unsigned char c) const {
  uint8_t& known = FKnown[position][c];
  if (known == 0) {
    TLikeCharEquality<char> equal(true);
    known = equal(static_cast<char>(c), FPrefix[position]) ? 1 : 2;
  }
  return known == 1;
}

bool TADLLikePrefix::Matches(std::string_view text) const {
  const std::size_t n = FPrefix.size();
  if (text.size() < n) return false;
  if (!FCaseInsensitive) return text.compare(0, n, FPrefix) == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != FPrefix[i] && !EqualIgnoringCase(i, static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace adl
