#include "rtl/text/format.h"

#include <gtest/gtest.h>

#include "rtl/base/exceptions.h"
#include "rtl/text/float_text.h"

namespace {

using rtl::Format;
using rtl::FormatSettings;

TEST(Format, IntegerDirectives) {
  struct Case {
    const char16_t* pattern;
    int64_t value;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"%d", 42, u"42"},          {u"%.5d", 123, u"00123"},      {u"%.5d", -12, u"-00012"},
      {u"%.5d", 2011, u"02011"},   {u"%5d|", 7, u"    7|"},       {u"%-5d|", 7, u"7    |"},
      {u"%x", 255, u"FF"},         {u"%8.8x", 0xBEEF, u"0000BEEF"}, {u"%u", 5, u"5"},
      {u"%d", INT64_MIN, u"-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, {c.value}), c.expected);
  // A negative 32-bit value prints as its 32-bit pattern under %x and %u.
  EXPECT_EQ(Format(u"%x", {int32_t{-1}}), u"FFFFFFFF");
  EXPECT_EQ(Format(u"%u", {int32_t{-1}}), u"4294967295");
}

TEST(Format, StringsIndexesAndStars) {
  EXPECT_EQ(Format(u"%s=%s", {u"K\u00FCrbis", "caf\xE9"}), u"K\u00FCrbis=caf\u00E9");
  EXPECT_EQ(Format(u"%.3s|%-4s|%4s", {u"abcdef", u"x", u"y"}), u"abc|x   |   y");
  EXPECT_EQ(Format(u"%1:s %0:s %s", {u"a", u"b"}), u"b a b");
  EXPECT_EQ(Format(u"%*d|%.*d", {4, 1, 3, 2}), u"   1|002");
  EXPECT_EQ(Format(u"100%% %s", {u'c'}), u"100% c");
}

TEST(Format, FloatsUseTheGivenSeparatorAndRoundHalfAway) {
  EXPECT_EQ(Format(u"%f", {1.5}), u"1.50");
  EXPECT_EQ(Format(u"%.2f", {0.125}), u"0.13");
  EXPECT_EQ(Format(u"%.2f", {-0.125}), u"-0.13");
  EXPECT_EQ(Format(u"%.0f", {2.5}), u"3");
  EXPECT_EQ(Format(u"%.2f", {2.675}), u"2.67");   // the double lies below 2.675
  EXPECT_EQ(Format(u"%.2f", {2.675L}), u"2.68");  // 18 digits of the 80-bit value read 2.675
  EXPECT_EQ(Format(u"%.2f", {0.996}), u"1.00");
  EXPECT_EQ(Format(u"%.2f", {0.001}), u"0.00");
  EXPECT_EQ(Format(u"%.3f", {1234.5}, FormatSettings::German()), u"1234,500");
  EXPECT_EQ(Format(u"%n", {1234567.891}, FormatSettings::German()), u"1.234.567,89");
  EXPECT_EQ(Format(u"%g", {0.5}), u"0.5");
  EXPECT_EQ(Format(u"%e", {1234.5}), u"1.23450000000000E+003");
}

TEST(Format, MissingOrMistypedArgumentsRaise) {
  EXPECT_THROW(Format(u"%d %d", {1}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%d", {1.5}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%f", {1}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%s", {3}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%q", {3}), rtl::EConvertError);
  EXPECT_THROW(Format(u"abc %", {3}), rtl::EConvertError);
  // Width and precision stop at MaxFormatWidth, given or taken from "*".
  EXPECT_EQ(Format(u"%*d", {rtl::MaxFormatWidth, 1}).size(), std::size_t{rtl::MaxFormatWidth});
  EXPECT_EQ(Format(u"%.4096d", {1}).size(), 4096u);
  EXPECT_THROW(Format(u"%*d", {300000000, 1}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%.*s", {rtl::MaxFormatWidth + 1, u"x"}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%4097d", {1}), rtl::EConvertError);
  EXPECT_THROW(Format(u"%.99999999999f", {1.5}), rtl::EConvertError);
  try {
    Format(u"A %d", {});
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"No argument for format 'A %d'");
  }
}

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  const auto& en = FormatSettings::English();
  EXPECT_EQ(rtl::FloatToStr(1.5, en), u"1.5");
  EXPECT_EQ(rtl::FloatToStr(1.5, FormatSettings::German()), u"1,5");
  EXPECT_EQ(rtl::FloatToStr(0.1, en), u"0.1");
  EXPECT_EQ(rtl::FloatToStr(100, en), u"100");
  EXPECT_EQ(rtl::FloatToStr(1e20, en), u"1E20");
  EXPECT_EQ(rtl::FloatToStr(0.0001, en), u"0.0001");
  EXPECT_EQ(rtl::FloatToStr(1.5e-7, en), u"1.5E-7");
  EXPECT_EQ(rtl::FloatToStr(1.0 / 3, en), u"0.333333333333333");
  EXPECT_EQ(rtl::FloatToStr(0, en), u"0");
  EXPECT_EQ(rtl::FloatToStr(-2.25, en), u"-2.25");
}

}  // namespace
