#include "engine/core/text/like_pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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
