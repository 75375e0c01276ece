#include "rtl/text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/base/exceptions.h"

namespace {

using rtl::FormatSettings;

TEST(IntegerText, StrToIntAcceptsDecimalAndHexWithinRange) {
  struct Case {
    const char16_t* text;
    int32_t value;
  };
  const Case good[] = {
      {u"0", 0},           {u"  -12 ", -12},           {u"+7", 7},        {u"007", 7},
      {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN}, {u"$FF", 255}, {u"0x1f", 31},
      {u"X10", 16},        {u"-$10", -16},             {u"$FFFFFFFF", -1}, {u"$80000000", INT32_MIN},
  };
  for (const Case& c : good) {
    EXPECT_EQ(rtl::StrToInt(c.text), c.value);
  }
  const char16_t* bad[] = {u"",   u" ",    u"-",  u"12a",  u"1 2",  u"2147483648", u"-2147483649",
                           u"1.5", u"$",   u"0x", u"$100000000", u"++1", u"- 1", u"\t1", u"\u0661"};
  for (const char16_t* text : bad) {
    int32_t v = 99;
    EXPECT_FALSE(rtl::TryStrToInt(text, v));
    EXPECT_EQ(v, 99);
    EXPECT_EQ(rtl::StrToIntDef(text, -5), -5);
    EXPECT_THROW(rtl::StrToInt(text), rtl::EConvertError);
  }
  try {
    rtl::StrToInt(u"12a");
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12a' is not a valid integer value");
  }
}

TEST(IntegerText, StrToInt64UsesTheWholeWidth) {
  EXPECT_EQ(rtl::StrToInt64(u" 9223372036854775807"), INT64_MAX);
  EXPECT_EQ(rtl::StrToInt64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(rtl::StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(rtl::StrToInt64(u"4294967296"), int64_t{1} << 32);
  EXPECT_THROW(rtl::StrToInt64(u"9223372036854775808"), rtl::EConvertError);
  EXPECT_THROW(rtl::StrToInt64(u"$10000000000000000"), rtl::EConvertError);
  EXPECT_EQ(rtl::StrToInt64Def(u"x", 3), 3);
}

TEST(IntegerText, IntToStrAndIntToHex) {
  EXPECT_EQ(rtl::IntToStr(INT32_MIN), u"-2147483648");
  EXPECT_EQ(rtl::IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(rtl::IntToStr(UINT64_MAX), u"18446744073709551615");
  EXPECT_EQ(rtl::IntToStr(0), u"0");
  EXPECT_EQ(rtl::IntToHex(255, 4), u"00FF");
  EXPECT_EQ(rtl::IntToHex(int32_t{-1}, 1), u"FFFFFFFF");
  EXPECT_EQ(rtl::IntToHex(int64_t{-2}, 4), u"FFFFFFFFFFFFFFFE");
  EXPECT_EQ(rtl::IntToHex(0x1234, 2), u"1234");
}

TEST(FloatText, StrToFloatUnderEachDecimalSeparator) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case english[] = {{u"1.5", 1.5},   {u" -2.25e3 ", -2250}, {u".5", 0.5},  {u"5.", 5},
                          {u"1E-3", 0.001}, {u"+0", 0},            {u"0.1", 0.1}, {u"2.675", 2.675}};
  const Case german[] = {{u"1,5", 1.5}, {u"-2,25E3", -2250}, {u",5", 0.5}, {u"1e2", 100}};
  auto check = [](const Case& c, const FormatSettings& s) {
    double v = 0;
    EXPECT_TRUE(rtl::TryStrToFloat(c.text, v, s));
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(static_cast<double>(rtl::StrToFloat(c.text, s)), c.value);
  };
  for (const Case& c : english) check(c, FormatSettings::English());
  for (const Case& c : german) check(c, FormatSettings::German());

  const char16_t* badEnglish[] = {u"1,5", u"1,000.5", u"", u".", u"1e", u"e3", u"abc", u"1.5.5", u"1e99999", u"1 .5"};
  for (const char16_t* text : badEnglish)
    EXPECT_THROW(rtl::StrToFloat(text, FormatSettings::English()), rtl::EConvertError);
  EXPECT_THROW(rtl::StrToFloat(u"1.5", FormatSettings::German()), rtl::EConvertError);
  EXPECT_THROW(rtl::StrToFloat(u"1.000,5", FormatSettings::German()), rtl::EConvertError);
  try {
    rtl::StrToFloat(u"1,5", FormatSettings::English());
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1,5' is not a valid floating point value");
  }
}

TEST(FloatText, RangeOfTheTargetAndTheSpecialValues) {
  const auto& en = FormatSettings::English();
  double d;
  long double ld;
  EXPECT_FALSE(rtl::TryStrToFloat(u"1e400", d, en));  // beyond a double
  EXPECT_TRUE(rtl::TryStrToFloat(u"1e400", ld, en));  // within an extended
  EXPECT_TRUE(rtl::TryStrToFloat(u"1e-400", d, en));  // underflow reads as zero
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(std::isnan(rtl::StrToFloat(u"NAN", en)));
  EXPECT_EQ(rtl::StrToFloat(u"-INF", en), -std::numeric_limits<long double>::infinity());
}

TEST(CurrencyText, RoundsToFourDecimalsTiesToEven) {
  struct Case {
    const char16_t* text;
    int64_t scaled;
  };
  const Case cases[] = {
      {u"12.34567", 123457}, {u"0.00005", 0},  {u"0.00015", 2}, {u"0.000050001", 1}, {u"-0.00025", -2},
      {u"1e3", 10000000},    {u"12", 120000},  {u"0.000000000000000000001", 0},
      {u"922337203685477.5807", INT64_MAX},    {u"-922337203685477.5808", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(rtl::StrToCurr(c.text, FormatSettings::English()).Scaled, c.scaled);
  EXPECT_EQ(rtl::StrToCurr(u"1,25", FormatSettings::German()).Scaled, 12500);
  const char16_t* bad[] = {u"922337203685477.5808", u"922337203685477.58075", u"1e20", u"1.000,5", u"", u"INF"};
  for (const char16_t* text : bad) EXPECT_THROW(rtl::StrToCurr(text, FormatSettings::English()), rtl::EConvertError);
}

TEST(CurrencyText, CurrToStrShowsTheDecimalsItNeeds) {
  using rtl::Currency;
  const auto& en = FormatSettings::English();
  EXPECT_EQ(rtl::CurrToStr(Currency::FromScaled(125000), en), u"12.5");
  EXPECT_EQ(rtl::CurrToStr(Currency::FromScaled(125000), FormatSettings::German()), u"12,5");
  EXPECT_EQ(rtl::CurrToStr(Currency::FromScaled(-1), en), u"-0.0001");
  EXPECT_EQ(rtl::CurrToStr(Currency::FromScaled(10000000), en), u"1000");
  EXPECT_EQ(rtl::CurrToStr(Currency::FromScaled(INT64_MIN), en), u"-922337203685477.5808");
  // 1/32 and 3/32 are exact binary values on a tie: 312.5 and 937.5 ten-thousandths.
  EXPECT_EQ(Currency::FromExtended(0.03125).Scaled, 312);
  EXPECT_EQ(Currency::FromExtended(0.09375).Scaled, 938);
  EXPECT_EQ(Currency::FromExtended(1.23456).Scaled, 12346);
  EXPECT_EQ(Currency::FromExtended(-2.5).ToDouble(), -2.5);
  EXPECT_THROW(Currency::FromExtended(1e15), rtl::EInvalidOp);
  EXPECT_THROW(Currency::FromExtended(NAN), rtl::EInvalidOp);
}

}  // namespace
