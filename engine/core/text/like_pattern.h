// LIKE pattern matching for 8-bit and UTF-16 text.
//
// "%" matches any run of characters and "_" exactly one; an escape
// character, when given, makes the character after it match itself. A "%" that is not the last pattern character must leave at
// least one character for the rest of the pattern, so "a" matches "a%" but
// not "a%%". Case-insensitive matching compares single characters with the
// collation that ignores case; the wide form compares whole code units.
// A case-sensitive pattern of literal runs between single "%"s is matched
// in time proportional to the text; any other takes time proportional to
// the product of the two lengths. Pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

// How a tested text's characters read before they are compared: as they
// are, or each mapped as LOWER / UPPER maps it, so that LIKE over LOWER(x)
// matches x itself without the lowered copy.
enum class TLikeTextCase : uint8_t { Same, Lower, Upper };

bool MatchLikePattern(std::string_view str, std::string_view pattern, bool caseInsensitive,
                      std::optional<char> escape = std::nullopt);
bool MatchLikePatternW(std::u16string_view str, std::u16string_view pattern, bool caseInsensitive,
                       std::optional<char16_t> escape = std::nullopt);

// One LIKE of a statement, matched against text after text: the pattern is
// taken apart once and again only when it changes, and case-insensitive
// character equality is learnt once per pair of characters for the life of
// the matcher, so that a row costs the comparison alone. Answers as
// MatchLikePattern / MatchLikePatternW do. One thread at a time.
class TADLLikeMatcher {
public:
  TADLLikeMatcher();
  ~TADLLikeMatcher();
  TADLLikeMatcher(const TADLLikeMatcher&) = delete;
  TADLLikeMatcher& operator=(const TADLLikeMatcher&) = delete;

  // The pattern of the next matches, in the texts' width.
  void Prepare(std::string_view pattern, std::optional<char> escape, bool caseInsensitive);
  void Prepare(std::u16string_view pattern, std::optional<char16_t> escape, bool caseInsensitive);
  // Against the pattern last prepared in the same width, each text
  // character read as textCase maps it.
  bool Matches(std::string_view text, TLikeTextCase textCase = TLikeTextCase::Same);
  bool Matches(std::u16string_view text, TLikeTextCase textCase = TLikeTextCase::Same);

private:
  template <typename Char>
  struct TCompiled;
  template <typename Char>
  static void PrepareCompiled(std::unique_ptr<TCompiled<Char>>& compiled, std::basic_string_view<Char> pattern,
                              std::optional<Char> escape, bool caseInsensitive);
  std::unique_ptr<TCompiled<char>> FNarrow;
  std::unique_ptr<TCompiled<char16_t>> FWide;
};

// An 8-bit pattern of literal characters and one final "%" matches exactly
// the texts that begin with those characters, which is tested without the
// general match, as a range of texts. Matches answers as MatchLikePattern
// (without escape) does for the pattern given to Prepare.
class TADLLikePrefix {
public:
  // False, leaving the object unusable, when the pattern has another form.
  bool Prepare(std::string_view pattern, bool caseInsensitive);
  bool Matches(std::string_view text) const;

private:
  // Whether 8-bit character c equals the prefix character at `position`
  // under case-insensitive collation, learnt once per pair.
  bool EqualIgnoringCase(std::size_t position, unsigned char c) const;

  std::string FPrefix;
  bool FCaseInsensitive = false;
  // Per prefix position and character: 0 not asked yet, 1 equal, 2 not.
  mutable std::vector<std::array<uint8_t, 256>> FKnown;
};

}  // namespace adl
