#include "engine/expr/node/like_key_range.h"

namespace adl {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLowerLetter(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Whether every character that reads as pattern character c under textCase
// has c's primary weight. As they are: each ASCII letter and digit. LOWER
// gives lower case letters only, from ASCII letters and from "İ" and the
// Kelvin sign, which weigh as "i" and "k". UPPER gives upper case letters,
// from ASCII letters and from the long "ſ", which weighs as "s", and the
// dotless "ı", which does not weigh as "i".
bool KeepsPrimaryWeight(char16_t c, TLikeTextCase textCase) {
  if (IsDigit(c)) return true;
  switch (textCase) {
    case TLikeTextCase::Lower:
      return IsLowerLetter(c);
    case TLikeTextCase::Upper:
      return IsUpperLetter(c) && c != u'I';
    case TLikeTextCase::Same:
      return IsLowerLetter(c) || IsUpperLetter(c);
  }
  return false;
}

char16_t LowerAscii(char16_t c) { return IsUpperLetter(c) ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

std::optional<TLikeKeyRange> LikeKeyRange(std::u16string_view pattern, std::optional<char16_t> escape,
                                          TLikeTextCase textCase, std::size_t maxLength) {
  std::u16string start;
  for (std::size_t i = 0; i < pattern.size() && start.size() < maxLength; ++i) {
    char16_t c = pattern[i];
    if (escape && c == *escape) {
      // An escape at the pattern's end stands for itself.
      if (i + 1 < pattern.size()) c = pattern[++i];
    } else if (c == u'%' || c == u'_') {
      break;
    }
    if (!KeepsPrimaryWeight(c, textCase)) break;
    start += LowerAscii(c);
  }
  if (start.empty()) return std::nullopt;
  TLikeKeyRange range{start, {}};
  // The last character that has a next primary weight among the letters
  // and digits is raised; the "z"s after it are dropped.
  std::u16string& upper = range.Upper;
  upper = start;
  while (!upper.empty() && upper.back() == u'z') upper.pop_back();
  if (!upper.empty()) upper.back() = upper.back() == u'9' ? u'a' : static_cast<char16_t>(upper.back() + 1);
  return range;
}

}  // namespace adl
