#include "rtl/text/text_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(TextCase, OneToOneMappingPerCodeUnit) {
  EXPECT_EQ(rtl::WideUpperCase(u"stra\u00DFe \u00E4\u00F6\u00FC i"), u"STRA\u00DFE \u00C4\u00D6\u00DC I");
  EXPECT_EQ(rtl::WideLowerCase(u"\u00C4BC \u0130"), u"\u00E4bc i");
  EXPECT_EQ(rtl::AnsiUpperCase("m\xE4use"), "M\xC4USE");
  EXPECT_TRUE(rtl::SameText(u"K\u00E4se", u"K\u00C4SE"));
  EXPECT_FALSE(rtl::SameText(u"Kase", u"K\u00C4SE"));
}

TEST(TextCase, RootCollationPutsUmlautsBesideTheirBaseLetters) {
  std::vector<std::u16string> words = {u"Zebra", u"\u00C4pfel", u"apfel", u"Apfel", u"Banane",
                                       u"\u00E4rger", u"Arm", u"Zucker"};
  std::sort(words.begin(), words.end(),
            [](const auto& a, const auto& b) { return rtl::WideCompareStr(a, b) < 0; });
  const std::vector<std::u16string> expected = {u"apfel", u"Apfel", u"\u00C4pfel", u"\u00E4rger",
                                                u"Arm", u"Banane", u"Zebra", u"Zucker"};
  EXPECT_EQ(words, expected);
}

TEST(TextCase, CaseInsensitiveComparisonIgnoresOnlyCase) {
  EXPECT_EQ(rtl::WideCompareText(u"\u00C4PFEL", u"\u00E4pfel"), 0);
  EXPECT_NE(rtl::WideCompareText(u"Apfel", u"\u00C4pfel"), 0);
  EXPECT_LT(rtl::WideCompareStr(u"apfel", u"Apfel"), 0);
  EXPECT_EQ(rtl::AnsiCompareText("M\xC4USE", "m\xE4use"), 0);
  EXPECT_LT(rtl::AnsiCompareStr("a", "b"), 0);
}

}  // namespace
