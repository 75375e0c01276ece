// The key range a LIKE pattern's literal start bounds a string index by.
#include "engine/expr/node/like_key_range.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl::test {
namespace {

constexpr std::size_t NoCut = 1000;

TEST(LikeKeyRangeTest, BoundsFromThePatternsStart) {
  struct TCase {
    std::u16string_view Pattern;
    std::optional<char16_t> Escape;
    TLikeTextCase TextCase;
    std::size_t MaxLength;
    std::optional<TLikeKeyRange> Expected;
  } cases[] = {
      {u"reise%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"reise", u"reisf"}},
      {u"HAUS%", {}, TLikeTextCase::Upper, NoCut, TLikeKeyRange{u"haus", u"haut"}},
      {u"ReIse%", {}, TLikeTextCase::Same, NoCut, TLikeKeyRange{u"reise", u"reisf"}},
      // LOWER never gives an upper case letter, UPPER no lower case one.
      {u"Reise%", {}, TLikeTextCase::Lower, NoCut, std::nullopt},
      {u"rEISE%", {}, TLikeTextCase::Upper, NoCut, std::nullopt},
      // The dotless i weighs apart from "i": the start ends before "I".
      {u"FIX%", {}, TLikeTextCase::Upper, NoCut, TLikeKeyRange{u"f", u"g"}},
      {u"fix%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"fix", u"fiy"}},
      // Digits sort before letters; "z" has no next letter.
      {u"ab9%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"ab9", u"aba"}},
      {u"a19", {}, TLikeTextCase::Same, NoCut, TLikeKeyRange{u"a19", u"a1a"}},
      {u"az%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"az", u"b"}},
      {u"zZz_", {}, TLikeTextCase::Same, NoCut, TLikeKeyRange{u"zzz", u""}},
      // Punctuation, blanks, other letters and wildcards end the start.
      {u"ab-c%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"ab", u"ac"}},
      {u"ab c%", {}, TLikeTextCase::Same, NoCut, TLikeKeyRange{u"ab", u"ac"}},
      {u"abäc%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"ab", u"ac"}},
      {u"ab_c%", {}, TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"ab", u"ac"}},
      {u"%ab", {}, TLikeTextCase::Lower, NoCut, std::nullopt},
      {u"_ab", {}, TLikeTextCase::Lower, NoCut, std::nullopt},
      {u"-ab", {}, TLikeTextCase::Same, NoCut, std::nullopt},
      {u"", {}, TLikeTextCase::Same, NoCut, std::nullopt},
      // An escaped character is literal; an escaped wildcard ends the start.
      {u"a\\bc%", u'\\', TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"abc", u"abd"}},
      {u"a\\%b%", u'\\', TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"a", u"b"}},
      {u"a%%b%", u'%', TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"a", u"b"}},
      {u"abxc%", u'x', TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"abc", u"abd"}},
      {u"ab\\", u'\\', TLikeTextCase::Lower, NoCut, TLikeKeyRange{u"ab", u"ac"}},
      // No text longer than the column is stored.
      {u"abcdefz%", {}, TLikeTextCase::Same, 3, TLikeKeyRange{u"abc", u"abd"}},
      {u"abz%", {}, TLikeTextCase::Same, 3, TLikeKeyRange{u"abz", u"ac"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Pattern));
    const std::optional<TLikeKeyRange> range = LikeKeyRange(c.Pattern, c.Escape, c.TextCase, c.MaxLength);
    ASSERT_EQ(range.has_value(), c.Expected.has_value());
    if (!range) continue;
    EXPECT_EQ(rtl::WideToUtf8(range->Lower), rtl::WideToUtf8(c.Expected->Lower));
    EXPECT_EQ(rtl::WideToUtf8(range->Upper), rtl::WideToUtf8(c.Expected->Upper));
  }
}

// Every text a pattern's start can match lies in the range by the order of
// a case-sensitive string index: each start character replaced by any code
// unit that reads as it (all 65,536 tried through the system's own case
// mapping), followed by text that might sort oddly (combining marks,
// ignorable and control characters, punctuation, other scripts).
TEST(LikeKeyRangeTest, EveryMatchingTextLiesInTheRange) {
  const TLikeTextCase forms[] = {TLikeTextCase::Same, TLikeTextCase::Lower, TLikeTextCase::Upper};
  const std::u16string_view tails[] = {u"",       u"\u0301",   u"\u0307x", u"\u00AD",  u"\u0001a", u"~",
                                       u" z",     u"\u00FF",   u"\u0131",  u"zzzz",    u"0",       u"\u4E00",
                                       u"\u05D0", u"\uFFFF",   u"-",       u"\u200Dz", u"'s",      u"ß"};
  std::mt19937 random(83);
  for (const TLikeTextCase form : forms) {
    // The code units that read as each pattern character.
    std::vector<std::vector<char16_t>> sources(128);
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
      if (unit >= 0xD800 && unit < 0xE000) continue;
      const auto c = static_cast<char16_t>(unit);
      const char16_t read = form == TLikeTextCase::Lower   ? rtl::WideLowerChar(c)
                            : form == TLikeTextCase::Upper ? rtl::WideUpperChar(c)
                                                           : c;
      if (read < 128) sources[read].push_back(c);
    }
    for (int round = 0; round < 400; ++round) {
      std::u16string pattern;
      for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i) {
        const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        pattern += alphabet[random() % 62];
      }
      const std::optional<TLikeKeyRange> range = LikeKeyRange(pattern + u"%", {}, form, NoCut);
      if (!range) continue;
      const std::u16string start = pattern.substr(0, range->Lower.size());
      for (int variant = 0; variant < 20; ++variant) {
        std::u16string text;
        for (char16_t p : start) {
          const std::vector<char16_t>& from = sources[p];
          ASSERT_FALSE(from.empty());
          text += from[random() % from.size()];
        }
        text += tails[random() % std::size(tails)];
        SCOPED_TRACE(rtl::WideToUtf8(pattern) + " / " + rtl::WideToUtf8(text));
        EXPECT_LE(rtl::WideCompareStr(range->Lower, text), 0);
        if (!range->Upper.empty()) {
          EXPECT_LT(rtl::WideCompareStr(text, range->Upper), 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace adl::test
