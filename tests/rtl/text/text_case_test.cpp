#include "rtl/text/text_case.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "rtl/text/code_page.h"
#include "support/root_collator.h"

namespace {

using namespace rtl;

TEST(TextCase, OneToOneMappingPerCodeUnit) {
  EXPECT_EQ(rtl::WideUpperCase(u"stra\u00DFe \u00E4\u00F6\u00FC i"), u"STRA\u00DFE \u00C4\u00D6\u00DC I");
  EXPECT_EQ(rtl::WideLowerCase(u"\u00C4BC \u0130"), u"\u00E4bc i");
  EXPECT_EQ(rtl::AnsiUpperCase("m\xE4use"), "M\xC4USE");
  EXPECT_TRUE(rtl::SameText(u"K\u00E4se", u"K\u00C4SE"));
  EXPECT_FALSE(rtl::SameText(u"Kase", u"K\u00C4SE"));
}

// Code units below 0x80 are mapped without ICU: the answers stay its own.
TEST(TextCase, AsciiMapsAsICUMapsIt) {
  for (char16_t c = 0; c < 0x80; ++c) {
    EXPECT_EQ(rtl::WideUpperChar(c), static_cast<char16_t>(u_toupper(c))) << int(c);
    EXPECT_EQ(rtl::WideLowerChar(c), static_cast<char16_t>(u_tolower(c))) << int(c);
  }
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

// Texts of Latin letters and digits are ordered without the collator where
// that gives its order; pairs that share beginnings and differ in case,
// digits, accents (one or two on one letter, precomposed or combining),
// letters of the code page's upper half, punctuation, control characters
// and the "l" with a middle dot (a contraction) must order exactly as it
// does, at both strengths and in both widths.
TEST(TextCase, LatinTextsOrderAsTheCollator) {
  const adl::test::TRootCollator exact(UCOL_TERTIARY);
  const adl::test::TRootCollator ignoringCase(UCOL_SECONDARY);
  const auto sign = [](int r) { return (r > 0) - (r < 0); };

  using namespace std::string_literals;  // the pool holds a zero character
  const std::u16string letters =
      u"aAbBlLmMzZ0129\u00e4\u00c4\u00e0\u00e1\u00c1\u00e5\u00e9\u00c9\u00e8\u00f1\u00d1\u00e7\u00fc\u00dc"
      u"\u00ff\u0178\u0161\u0160\u017e\u0101\u0142";
  const std::u16string others =
      u" -_.,'!~\t\x01\u0000\u00b7\u0387\u0300\u0301\u0308\u0344\u00df\u00e6\u00f8\u00f0\u00de\u00aa"
      u"\u00b2\u0131\u01c4\ufdd1\u4e2d\U0001F600"s;
  std::mt19937 random(35);
  const auto pick = [&](const std::u16string& pool) { return pool[random() % pool.size()]; };
  const auto randomText = [&] {
    std::u16string text;
    const std::size_t length = random() % 12;
    while (text.size() < length) text += random() % 5 == 0 ? pick(others) : pick(letters);
    return text;
  };
  // A second text near the first: another case, one character changed or
  // put in, cut short or lengthened.
  const auto variant = [&](std::u16string text) {
    const std::size_t at = text.empty() ? 0 : random() % text.size();
    switch (random() % 6) {
      case 0:
        for (char16_t& c : text)
          if (random() % 2 == 0) c = WideUpperChar(c) == c ? WideLowerChar(c) : WideUpperChar(c);
        break;
      case 1: if (!text.empty()) text[at] = pick(letters); break;
      case 2: text.insert(at, 1, random() % 2 == 0 ? pick(others) : pick(letters)); break;
      case 3: text.resize(at); break;
      case 4: text += randomText(); break;
      default: return randomText();
    }
    return text;
  };

  // A collation prefix that tells two texts apart orders them as the
  // collator at either strength (they then differ in a letter, digit or space).
  int decidedByPrefix = 0;
  const auto expectPrefixOrder = [&](const TStoredText& x, const TStoredText& y, const std::u16string& a,
                                     const std::u16string& b, int i) {
    const int prefixOrder = CompareCollationPrefixes(CollationPrefix(x), CollationPrefix(y));
    if (prefixOrder == 0) return;
    ++decidedByPrefix;
    ASSERT_EQ(prefixOrder, exact.Order(a, b)) << i;
    ASSERT_EQ(prefixOrder, ignoringCase.Order(a, b)) << i;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::u16string a = randomText();
    const std::u16string b = variant(a);
    ASSERT_EQ(sign(WideCompareStr(a, b)), exact.Order(a, b)) << i;
    ASSERT_EQ(sign(WideCompareText(a, b)), ignoringCase.Order(a, b)) << i;
    expectPrefixOrder({a.data(), a.size(), true}, {b.data(), b.size(), true}, a, b, i);
    if (FitsAnsiCodePage(a) && FitsAnsiCodePage(b)) {
      const std::string ansiA = WideToAnsi(a);
      const std::string ansiB = WideToAnsi(b);
      ASSERT_EQ(sign(AnsiCompareStr(ansiA, ansiB)), exact.Order(a, b)) << i;
      ASSERT_EQ(sign(AnsiCompareText(ansiA, ansiB)), ignoringCase.Order(a, b)) << i;
      expectPrefixOrder({ansiA.data(), ansiA.size(), false}, {ansiB.data(), ansiB.size(), false}, a, b, i);
    }
  }
  EXPECT_GT(decidedByPrefix, 20000);
}

// Collation keys compared as bytes give WideCompareStr's order for every
// pair: case, umlauts precomposed and combining, digits, punctuation, the
// empty text, and texts whose keys are longer than a first guess at their
// size (ideographs, emoji, runs of combining marks).
TEST(TextCase, SortKeysOrderAsWideCompareStr) {
  const std::vector<std::u16string> texts = {
      u"", u" ", u"Apfel", u"apfel", u"\u00C4pfel", u"\u00E4pfel", u"a\u0308pfel", u"APFEL", u"Apfelbaum",
      u"Birne", u"birne", u"10", u"9", u"09", u"1", u"-1", u"a-b", u"ab", u"a b", u"\u00DF", u"ss", u"Stra\u00DFe",
      u"Strasse", u"\u0142", u"l\u00B7l", u"\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587", u"\U0001F600\U0001F601",
      u"e\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308", std::u16string(60, u'\u4E2D')};
  const auto sign = [](int r) { return (r > 0) - (r < 0); };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string key = WideSortKey(texts[i]);
    EXPECT_EQ(key.find('\0'), std::string::npos) << i;
    for (std::size_t j = 0; j < texts.size(); ++j) {
      EXPECT_EQ(sign(key.compare(WideSortKey(texts[j]))), sign(WideCompareStr(texts[i], texts[j]))) << i << " " << j;
    }
  }
}

// What the comparison of Latin texts relies on: the collator's contractions
// (and context rules) that begin with an ASCII character, decomposed, take
// in no further ASCII letter or digit (the others begin with characters the
// comparison leaves to the collator), and no ASCII character expands to
// more than one weight.
TEST(TextCase, ContractionsFromAsciiTakeInNoLetterOrDigit) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  USet* contractions = uset_openEmpty();
  USet* expansions = uset_openEmpty();
  ucol_getContractionsAndExpansions(collator, contractions, expansions, true, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (int32_t i = 0; i < uset_getItemCount(contractions); ++i) {
    UChar32 first, last;
    char16_t text[64];
    UErrorCode itemStatus = U_ZERO_ERROR;
    const int32_t length =
        uset_getItem(contractions, i, &first, &last, text, int32_t(std::size(text)), &itemStatus);
    char16_t decomposed[256];
    UErrorCode normStatus = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(unorm2_getNFDInstance(&normStatus), text, length, decomposed,
                                       int32_t(std::size(decomposed)), &normStatus);
    ASSERT_TRUE(U_SUCCESS(itemStatus) && U_SUCCESS(normStatus)) << i;
    for (int32_t k = 1; k < n && decomposed[0] < 0x80; ++k)
      EXPECT_FALSE(decomposed[k] < 0x80 && u_isalnum(decomposed[k])) << i;
  }
  for (UChar32 c = 0; c < 0x80; ++c) EXPECT_FALSE(uset_contains(expansions, c)) << c;
  uset_close(expansions);
  uset_close(contractions);
  ucol_close(collator);
}

}  // namespace
