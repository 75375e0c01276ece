#include "engine/core/text/like_pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace {

using adl::MatchLikePattern;
using adl::MatchLikePatternW;

TEST(LikePattern, WildcardsAndTheirEdges) {
  struct Case {
    const char* str;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a%", true},   {"abc", "%", true},    {"abc", "a_c", true},  {"abc", "%c", true},
      {"abc", "_%", true},   {"", "%", true},       {"", "", true},        {"", "_", false},
      {"", "%x", false},     {"a", "a%", true},     {"a", "a%%", false},   {"ab", "a%%", true},
      {"abc", "%%", true},   {"abc", "a%c%", true}, {"abc", "%b%", true},  {"abc", "ab", false},
      {"ab", "abc", false},  {"abc", "", false},    {"abc", "%bc", true},  {"abc", "%x%", false},
      {"abcbc", "%bc", true}, {"a", "%%", true},    {"", "%%", false},     {"abc", "___", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchLikePattern(c.str, c.pattern, false), c.match) << c.str << " LIKE " << c.pattern;
    const std::u16string s(c.str, c.str + std::char_traits<char>::length(c.str));
    const std::u16string p(c.pattern, c.pattern + std::char_traits<char>::length(c.pattern));
    EXPECT_EQ(MatchLikePatternW(s, p, false), c.match) << c.str << " LIKE " << c.pattern;
  }
}

TEST(LikePattern, CaseInsensitiveMatchingIgnoresOnlyCase) {
  EXPECT_FALSE(MatchLikePattern("ABC", "abc", false));
  EXPECT_TRUE(MatchLikePattern("ABC", "abc", true));
  EXPECT_TRUE(MatchLikePattern("\xC4pfel", "\xE4%", true));  // Ä / ä in the ANSI code page
  EXPECT_FALSE(MatchLikePattern("\xC4pfel", "a%", true));
  EXPECT_TRUE(MatchLikePatternW(u"\u00DCBER", u"\u00FCber", true));
  EXPECT_FALSE(MatchLikePatternW(u"\u00DCBER", u"uber", true));
}

TEST(LikePattern, WideMatchingComparesWholeCodeUnits) {
  EXPECT_TRUE(MatchLikePatternW(u"\u0441\u0442\u043E\u043B", u"\u0441_\u043E%", false));
  EXPECT_FALSE(MatchLikePatternW(u"\u0141", u"A", false));  // low byte 0x41 alone is not 'A'
  EXPECT_TRUE(MatchLikePatternW(u"x\U0001F600y", u"x__y", false));  // a surrogate pair is two units
}

TEST(LikePattern, ManyPercentSignsOverALongTextFinishAtOnce) {
  const std::string text(20000, 'a');
  EXPECT_FALSE(MatchLikePattern(text, "%a%a%a%a%a%a%a%a%a%a%a%a%b", false));
  EXPECT_TRUE(MatchLikePattern(text + "b", "%a%a%a%a%a%a%a%a%a%a%a%a%b", true));
  const std::u16string wide(20000, u'a');
  EXPECT_FALSE(MatchLikePatternW(wide, u"%a%a%a%a%a%a%a%a%a%a%a%a%b", true));
}

// Literal runs between "%"s (matched without the table when the case
// counts) answer as the table does (asked for through a case-insensitive
// match of texts without letters of two cases): every text and pattern over
// a two-letter alphabet up to a length, runs overlapping at both ends too.
TEST(LikePattern, LiteralRunsAnswerAsTheGeneralMatch) {
  const auto all = [](const std::string& alphabet, std::size_t maxLength) {
    std::vector<std::string> texts{""};
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].size() < maxLength)
        for (char c : alphabet) texts.push_back(texts[i] + c);
    return texts;
  };
  const std::vector<std::string> texts = all("ab", 5);
  for (const std::string& pattern : all("ab%", 5))
    for (const std::string& text : texts) {
      const bool expected = MatchLikePattern(text, pattern, true);
      ASSERT_EQ(MatchLikePattern(text, pattern, false), expected) << text << " LIKE " << pattern;
      ASSERT_EQ(MatchLikePatternW(std::u16string(text.begin(), text.end()),
                                  std::u16string(pattern.begin(), pattern.end()), false),
                expected)
          << text << " LIKE " << pattern;
    }
  EXPECT_FALSE(MatchLikePattern("aba", "ab%ba", false));
  EXPECT_TRUE(MatchLikePattern("abba", "ab%ba", false));
  EXPECT_FALSE(MatchLikePattern("Reise", "reise%", false));
  EXPECT_TRUE(MatchLikePatternW(u"Im Garten", u"%Garten", false));
}

// The working storage is reused from match to match: a short text after a
// long one (whose storage is given back) and after a shorter one that left
// other values behind.
TEST(LikePattern, MatchesDoNotSeeEachOthersWork) {
  const std::string longText(100000, 'x');
  EXPECT_TRUE(MatchLikePattern(longText, "x%x", false));
  EXPECT_FALSE(MatchLikePattern("xy", "x%x", false));
  EXPECT_TRUE(MatchLikePattern("xyx", "x%x", false));
  EXPECT_FALSE(MatchLikePattern("xy", "x_x", false));
  EXPECT_TRUE(MatchLikePattern("", "", false));
}

}  // namespace

TEST(LikePattern, EscapeCharacterMakesWildcardsLiteral) {
  struct Case {
    const char* str;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a%", "a\\%", true},   {"a\\bc", "a\\%", false}, {"a_", "a\\_", true},  {"ab", "a\\_", false},
      {"a\\", "a\\\\", true}, {"a\\x", "a\\", false},   {"a\\", "a\\", true},   {"50%off", "%\\%%", true},
      {"50off", "%\\%%", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchLikePattern(c.str, c.pattern, false, '\\'), c.match) << c.str << " LIKE " << c.pattern;
    const std::u16string s(c.str, c.str + std::char_traits<char>::length(c.str));
    const std::u16string p(c.pattern, c.pattern + std::char_traits<char>::length(c.pattern));
    EXPECT_EQ(MatchLikePatternW(s, p, false, u'\\'), c.match) << c.str << " LIKE " << c.pattern;
  }
  EXPECT_TRUE(MatchLikePattern("a\\bc", "a\\%", false));  // without an escape "\" is literal
}

// A matcher kept across texts answers as the one-off match, also when the
// pattern, its escape character or the case rule changes between texts.
TEST(LikePattern, MatcherKeptAcrossTextsAnswersAsTheOneOffMatch) {
  struct Step {
    const char* pattern;
    std::optional<char> escape;
    bool caseInsensitive;
  } steps[] = {{"a%", {}, false},  {"a!_%", '!', false}, {"a!_%", {}, false}, {"%B", {}, true},
               {"%B", {}, false},  {"_!%_", '!', false}, {"a%", {}, true},    {"\xC4%", {}, true}};
  const char* texts[] = {"ab", "a_b", "a!b", "AB", "cb", "x%y", "", "\xE4pfel", "a!_x"};
  adl::TADLLikeMatcher matcher, wideMatcher;
  for (const Step& step : steps)
    for (const char* text : texts) {
      matcher.Prepare(step.pattern, step.escape, step.caseInsensitive);
      EXPECT_EQ(matcher.Matches(text), MatchLikePattern(text, step.pattern, step.caseInsensitive, step.escape))
          << text << " LIKE " << step.pattern;
      const std::u16string wideText = rtl::AnsiToWide(text), widePattern = rtl::AnsiToWide(step.pattern);
      const std::optional<char16_t> wideEscape =
          step.escape ? std::optional<char16_t>(static_cast<char16_t>(*step.escape)) : std::nullopt;
      wideMatcher.Prepare(widePattern, wideEscape, step.caseInsensitive);
      EXPECT_EQ(wideMatcher.Matches(wideText), MatchLikePatternW(wideText, widePattern, step.caseInsensitive, wideEscape))
          << text << " LIKE " << step.pattern;
    }
  matcher.Prepare("a!_b", '!', false);
  EXPECT_TRUE(matcher.Matches("a_b"));
  EXPECT_FALSE(matcher.Matches("axb"));
}

// A text read with its characters mapped answers as the changed copy
// does, for ASCII and for the code page's other letters alike.
TEST(LikePattern, MappedTextAnswersAsItsChangedCopy) {
  const char* patterns[] = {"abc%", "%\xE4pfel", "ab_c", "%B%", "\xC4%"};
  const char* texts[] = {"ABC", "abcd", "\xC4PFEL", "\xE4pfel", "AbXc", "xbx", "\xC4rger", "[ab]c", "@ABC"};
  adl::TADLLikeMatcher matcher;
  for (const char* pattern : patterns) {
    matcher.Prepare(pattern, std::nullopt, false);
    for (const char* text : texts) {
      EXPECT_EQ(matcher.Matches(text, adl::TLikeTextCase::Lower), MatchLikePattern(rtl::AnsiLowerCase(text), pattern, false))
          << "LOWER(" << text << ") LIKE " << pattern;
      EXPECT_EQ(matcher.Matches(text, adl::TLikeTextCase::Upper), MatchLikePattern(rtl::AnsiUpperCase(text), pattern, false))
          << "UPPER(" << text << ") LIKE " << pattern;
    }
  }
}

namespace {

// LIKE of literals and "%" alone, by trying every split: the reference the
// searching matcher is held to.
template <typename Char>
bool NaiveLike(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() != Char('%')) return !text.empty() && text.front() == pattern.front() &&
                                           NaiveLike(text.substr(1), pattern.substr(1));
  if (pattern.size() == 1) return true;
  // A "%" before more pattern leaves that pattern at least one character.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (NaiveLike(text.substr(i), pattern.substr(1))) return true;
  return false;
}

// Pseudo-random texts over letters of both cases, characters next to them
// in code ('@' '`' '[' '{'), non-ASCII letters and the Kelvin sign (wide
// lower case "k"), long enough for the runs' first characters to be looked
// for word by word and in the tail. Read as they are, lowered and raised,
// they match as their changed copies do.
TEST(LikePattern, RunSearchAnswersAsEverySplitOfTheChangedCopy) {
  const std::u16string alphabet = u"gGarteEnNkK\u212A\u00E4\u00C4@`[{x";
  const char16_t* patterns[] = {u"%garten%", u"%GARTEN%", u"%k%",   u"%g%n",   u"g%en%",  u"%\u00E4%",
                                u"%\u00C4%r", u"%@%",      u"%[%{%", u"%`g%",   u"%x%x%x%", u"%kk%"};
  uint32_t seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  adl::TADLLikeMatcher narrow, wide;
  for (const char16_t* pattern : patterns) {
    const std::u16string widePattern = pattern;
    const std::string narrowPattern = rtl::WideToAnsi(widePattern);
    narrow.Prepare(narrowPattern, std::nullopt, false);
    wide.Prepare(widePattern, std::nullopt, false);
    for (int n = 0; n < 400; ++n) {
      std::u16string text;
      for (std::size_t length = next() % 40; text.size() < length;) text += alphabet[next() % alphabet.size()];
      const std::string ansi = rtl::WideToAnsi(text);
      const std::pair<adl::TLikeTextCase, const char*> cases[] = {
          {adl::TLikeTextCase::Same, "same"}, {adl::TLikeTextCase::Lower, "LOWER"}, {adl::TLikeTextCase::Upper, "UPPER"}};
      for (const auto& [textCase, name] : cases) {
        const std::u16string wideCopy = textCase == adl::TLikeTextCase::Same    ? text
                                        : textCase == adl::TLikeTextCase::Lower ? rtl::WideLowerCase(text)
                                                                                : rtl::WideUpperCase(text);
        const std::string ansiCopy = textCase == adl::TLikeTextCase::Same    ? ansi
                                     : textCase == adl::TLikeTextCase::Lower ? rtl::AnsiLowerCase(ansi)
                                                                             : rtl::AnsiUpperCase(ansi);
        ASSERT_EQ(wide.Matches(text, textCase), NaiveLike<char16_t>(wideCopy, widePattern))
            << name << "(" << rtl::WideToUtf8(text) << ") LIKE " << rtl::WideToUtf8(widePattern);
        ASSERT_EQ(narrow.Matches(ansi, textCase), NaiveLike<char>(ansiCopy, narrowPattern))
            << name << "(" << rtl::WideToUtf8(text) << ") LIKE " << rtl::WideToUtf8(widePattern) << " (8-bit)";
      }
    }
  }
}

// A kept wide matcher with "\" as escape, the text read lowered (as a
// column under LOWER is) and as its lowered copy: runs found anywhere and
// at either end, non-ASCII letters mapped, surrogate pairs and combining
// marks as two code units each, escaped wildcards, empty texts.
TEST(LikePattern, LoweredWideTextTable) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
  } cases[] = {
      {u"Im Garten", u"%garten%", true},          {u"GARTENHAUS", u"garten%", true},
      {u"Gartenhaus", u"%garten", false},         {u"Vorgarten", u"%garten", true},
      {u"Gartenzwerg", u"%garten%", true},        {u"Garte", u"%garten%", false},
      {u"G\u00C4RTEN", u"%g\u00E4rten%", true},   {u"G\u00C4RTEN", u"%garten%", false},
      {u"PAR\u212A", u"%park%", true},            {u"gartengarten", u"%garten%garten%", true},
      {u"gartengarte", u"%garten%garten%", false}, {u"x\U0001F600Garten", u"%garten%", true},
      {u"\U0001F600", u"_", false},               {u"\U0001F600", u"__", true},
      {u"a\U0001F600b", u"a_b", false},           {u"a\U0001F600b", u"a__b", true},
      {u"a\U0001F600b", u"a%b", true},            {u"x\U0001F600Y", u"%\U0001F600%", true},
      {u"e\u0301", u"_", false},                  {u"E\u0301", u"e_", true},
      {u"50% Rabatt", u"%\\%%", true},            {u"50 Rabatt", u"%\\%%", false},
      {u"A_B", u"a\\_b", true},                   {u"AxB", u"a\\_b", false},
      {u"C:\\Garten", u"%\\\\garten", true},      {u"C:Garten", u"%\\\\garten", false},
      {u"", u"%", true},                          {u"", u"%%", false},
      {u"", u"", true},                           {u"x", u"", false},
      {u"", u"%garten%", false},                  {u"garten", u"%garten%", true},
  };
  adl::TADLLikeMatcher matcher;
  for (const Case& c : cases) {
    matcher.Prepare(std::u16string_view(c.pattern), u'\\', false);
    const std::u16string text = c.text;
    EXPECT_EQ(matcher.Matches(text, adl::TLikeTextCase::Lower), c.match)
        << "LOWER(" << rtl::WideToUtf8(text) << ") LIKE " << rtl::WideToUtf8(c.pattern);
    EXPECT_EQ(matcher.Matches(rtl::WideLowerCase(text)), c.match)
        << rtl::WideToUtf8(rtl::WideLowerCase(text)) << " LIKE " << rtl::WideToUtf8(c.pattern);
  }
}

}  // namespace
