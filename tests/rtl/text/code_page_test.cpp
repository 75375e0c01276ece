#include "rtl/text/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryAnsiByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(rtl::WideToAnsi(rtl::AnsiToWide(all)), all);
  EXPECT_EQ(rtl::AnsiCharToWide('\x80'), u'\u20AC');
  EXPECT_EQ(rtl::AnsiCharToWide('\xE4'), u'\u00E4');
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(rtl::WideToAnsi(u"a\u0416b\u20AC"), "a?b\x80");
  EXPECT_FALSE(rtl::FitsAnsiCodePage(u"\u0416"));
  EXPECT_TRUE(rtl::FitsAnsiCodePage(u"Stra\u00DFe \u20AC"));
}

// Texts of every length around the four-unit groups, with a code page
// character (high half, and from the 0x80 row) or one the page lacks at
// every place: the narrow copy fails exactly when a lacking one is in.
TEST(CodePage, TryWideToAnsiAtEveryPlaceOfAGroup) {
  const struct {
    char16_t unit;
    char byte;
    bool fits;
  } cases[] = {{u'\u00E4', '\xE4', true}, {u'\u20AC', '\x80', true}, {u'\u0416', '?', false},
               {u'\u0100', '?', false}, {u'\u0000', '\0', true}};
  for (std::size_t length = 1; length <= 11; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& c : cases) {
        std::u16string wide(length, u'x');
        wide[at] = c.unit;
        std::string out(length, '-');
        SCOPED_TRACE(testing::Message() << "length " << length << " at " << at << " unit " << int(c.unit));
        ASSERT_EQ(rtl::TryWideToAnsi(wide, out.data()), c.fits);
        if (!c.fits) continue;
        std::string expected(length, 'x');
        expected[at] = c.byte;
        EXPECT_EQ(out, expected);
      }
    }
  }
  char none = '-';
  EXPECT_TRUE(rtl::TryWideToAnsi(u"", &none));
  EXPECT_EQ(none, '-');
}

TEST(CodePage, Utf8RoundTripAndIllFormedInput) {
  std::u16string text = u"K\u00E4se \u20AC \U0001F600";
  EXPECT_EQ(rtl::Utf8ToWide(rtl::WideToUtf8(text)), text);
  EXPECT_EQ(rtl::WideToUtf8(u"\u00E4"), "\xC3\xA4");
  EXPECT_EQ(rtl::Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(rtl::Utf8ToWide("\xC3"), u"\uFFFD");
  EXPECT_EQ(rtl::Utf8ToWide("\xC0\xAF"), u"\uFFFD");  // overlong form
  EXPECT_EQ(rtl::WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(CodePage, WipingEmptiesTheString) {
  std::string a = "secret";
  std::u16string w = u"secret";
  rtl::WipeAnsiString(a);
  rtl::WipeWideString(w);
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(w.empty());
}

}  // namespace
