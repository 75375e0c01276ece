/*
 * Pins down how Variant stores, converts and compares values of different kinds. Values are built
 * by constructors or by factories such as FromDate and FromBytes, then read back through the
 * conversion methods, some of which take format settings for decimal signs and dates. A value that
 * cannot be read as the target raises a cast error, and one that is too large for it raises an
 * overflow error. Comparison uses the same readings when text meets a number or a date.
 */
#include "rtl/base/variant.h"

#include <gtest/gtest.h>

namespace {

using rtl::FormatSettings;
using rtl::Variant;

// Runs f and returns the message of the rtl::Exception it raises. If nothing is raised, the marker
// text makes the caller's comparison fail; exceptions of other types pass through.
template <typename F>
std::u16string ErrorOf(F f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return u"(no error)";
}

TEST(Variant, KindsCarryThePlatformTypeCodes) {
  EXPECT_EQ(Variant().VarType(), rtl::varEmpty);
  EXPECT_EQ(Variant::Null().VarType(), rtl::varNull);
  EXPECT_EQ(Variant(int8_t{1}).VarType(), 0x10);
  EXPECT_EQ(Variant(int16_t{1}).VarType(), 0x02);
  EXPECT_EQ(Variant(1).VarType(), 0x03);
  EXPECT_EQ(Variant(int64_t{1}).VarType(), 0x14);
  EXPECT_EQ(Variant(uint8_t{1}).VarType(), 0x11);
  EXPECT_EQ(Variant(uint16_t{1}).VarType(), 0x12);
  EXPECT_EQ(Variant(1u).VarType(), 0x13);
  EXPECT_EQ(Variant(uint64_t{1}).VarType(), 0x15);
  EXPECT_EQ(Variant(1.0f).VarType(), 0x04);
  EXPECT_EQ(Variant(1.0).VarType(), 0x05);
  EXPECT_EQ(Variant(rtl::Currency{}).VarType(), 0x06);
  EXPECT_EQ(Variant::FromDate(1.0).VarType(), 0x07);
  EXPECT_EQ(Variant(true).VarType(), 0x0B);
  EXPECT_EQ(Variant("a").VarType(), 0x100);
  EXPECT_EQ(Variant(u"a").VarType(), 0x102);
  // An array's code is 0x2000 combined with the code of its elements: bytes are 0x11, so the array
  // is 0x2011.
  EXPECT_EQ(Variant::FromBytes({1}).VarType(), 0x2011);
  EXPECT_EQ(Variant::FromArray({Variant(1)}).VarType(), 0x200C);
  EXPECT_EQ(rtl::VarTypeAsText(0x2011), u"Array Byte");
  EXPECT_EQ(rtl::VarTypeAsText(0x13), u"LongWord");
  // A code without a name is shown as its hexadecimal value after a dollar sign.
  EXPECT_EQ(rtl::VarTypeAsText(0x4000), u"$4000");
}

TEST(Variant, ConversionsFollowThePlatform) {
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant().AsString(), u"");
  EXPECT_FALSE(Variant().AsBoolean());
  // True becomes -1, not 1, so code that tests for 1 after a conversion would miss it.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(true).AsString(), u"True");
  EXPECT_EQ(Variant(int16_t{-5}).AsInt64(), -5);
  // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // rounded to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5f).AsInt64(), -2);
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  // Blanks around the number are skipped and $ marks hexadecimal, so $1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(Variant(u" $1F ").AsInteger(), 31);
  EXPECT_EQ(Variant(u"2.5").AsInteger(), 2);
  EXPECT_EQ(Variant(u"2,5").AsDouble(FormatSettings::German()), 2.5);
  EXPECT_EQ(Variant(1.5).AsString(), u"1.5");
  EXPECT_EQ(Variant(1.5).AsString(FormatSettings::German()), u"1,5");
  // The float is widened to double first, which exposes its error; fifteen significant digits of
  // that double are printed.
  EXPECT_EQ(Variant(0.1f).AsString(), u"0.100000001490116");
  EXPECT_EQ(Variant(uint64_t{18446744073709551615u}).AsString(), u"18446744073709551615");
  // Currency holds ten-thousandths in an integer: 125000 / 10000 is 12.5.
  EXPECT_EQ(Variant(rtl::Currency::FromScaled(125000)).AsString(), u"12.5");
  // Scaling gives 12345.6, which is rounded to 12346 rather than cut to 12345.
  EXPECT_EQ(Variant(1.23456).AsCurrency().Scaled, 12346);
  EXPECT_EQ(Variant(u"1,23456").AsCurrency(FormatSettings::German()).Scaled, 12346);
  EXPECT_EQ(Variant(rtl::Currency::FromScaled(25000)).AsInteger(), 2);
  const rtl::TDateTime may8 = rtl::EncodeDate(2019, 5, 8);
  EXPECT_EQ(Variant::FromDate(may8).AsString(), u"05/08/2019");
  // The fraction is the time of day, so 0.5 is noon; the time is printed here but left out for the
  // whole day above.
  EXPECT_EQ(Variant::FromDate(may8 + 0.5).AsString(FormatSettings::German()), u"08.05.2019 12:00:00");
  EXPECT_EQ(Variant(u"08.05.2019").AsDate(FormatSettings::German()), may8);
  EXPECT_EQ(Variant(43593).AsDate(), 43593.0);
  EXPECT_TRUE(Variant(u"true").AsBoolean());
  EXPECT_FALSE(Variant("False").AsBoolean());
  EXPECT_TRUE(Variant(u"-1").AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  // The ANSI form holds the u-umlaut in the single byte 0xFC, and the next check reads that byte
  // back.
  EXPECT_EQ(Variant(u"K\u00FCrbis").AsAnsiString(), "K\xFCrbis");
  EXPECT_EQ(Variant("K\xFCrbis").AsString(), u"K\u00FCrbis");
}

TEST(Variant, FailedConversionsRaise) {
  EXPECT_EQ(ErrorOf([] { Variant(u"abc").AsInteger(); }),
            u"Could not convert variant of type (UnicodeString) into type (Integer)");
  EXPECT_EQ(ErrorOf([] { Variant::Null().AsString(); }),
            u"Could not convert variant of type (Null) into type (UnicodeString)");
  EXPECT_EQ(ErrorOf([] { Variant::Null().AsAnsiString(); }),
            u"Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(ErrorOf([] { Variant::FromBytes({1}).AsString(); }),
            u"Could not convert variant of type (Array Byte) into type (UnicodeString)");
  // 4000000000 fits a LongWord but exceeds the Integer maximum of 2147483647; the same value fits
  // Int64 below.
  EXPECT_EQ(ErrorOf([] { Variant(4000000000u).AsInteger(); }),
            u"Arithmetic overflow converting variant of type (LongWord) into type (Integer)");
  EXPECT_EQ(Variant(4000000000u).AsInt64(), 4000000000);
  EXPECT_THROW(Variant(1e10).AsInteger(), rtl::EVariantOverflowError);
  // 2^63 is one more than the largest Int64.
  EXPECT_THROW(Variant(uint64_t{1} << 63).AsInt64(), rtl::EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsCurrency(), rtl::EVariantOverflowError);
  // Text beyond the range of a double counts as unreadable, so this is a cast error and not an
  // overflow.
  EXPECT_THROW(Variant(u"1e400").AsDouble(), rtl::EVariantTypeCastError);
  EXPECT_THROW(Variant(u"maybe").AsBoolean(), rtl::EVariantTypeCastError);
  EXPECT_THROW(Variant(u"soon").AsDate(), rtl::EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsInteger(), rtl::EVariantError);
}

TEST(Variant, EqualityAcrossWidthsAndNull) {
  const Variant five[] = {Variant(int8_t{5}), Variant(uint64_t{5}), Variant(5.0), Variant(5.0f),
                          Variant(rtl::Currency::FromScaled(50000)), Variant(u"5"), Variant("5")};
  // The full cross product tests each pair in both orders, so equality must also be symmetric.
  for (const Variant& a : five)
    for (const Variant& b : five) EXPECT_TRUE(a == b) << a.VarType() << " vs " << b.VarType();
  // Text against a number is read as a number, so "5.0" equals 5.
  EXPECT_TRUE(Variant("5.0") == Variant(5));
  EXPECT_FALSE(Variant("5.0") == Variant(u"5"));  // text against text stays text
  // Widened to double, 0.1f is about 0.1000000015, which differs from the double 0.1.
  EXPECT_FALSE(Variant(0.1f) == Variant(0.1));
  // Both have the same 64 bits, yet they are compared by value: the signed one is negative and
  // therefore less.
  EXPECT_TRUE(Variant(int64_t{-1}) != Variant(uint64_t{18446744073709551615u}));
  EXPECT_EQ(rtl::VarCompareValue(Variant(int64_t{-1}), Variant(UINT64_MAX)), rtl::vrLessThan);
  EXPECT_EQ(rtl::VarCompareValue(Variant(u"10"), Variant(9)), rtl::vrGreaterThan);
  EXPECT_EQ(rtl::VarCompareValue(Variant(u"10"), Variant(u"9")), rtl::vrLessThan);  // as text
  EXPECT_TRUE(Variant("abc") == Variant(u"abc"));
  EXPECT_FALSE(Variant(u"abc") == Variant(u"ABC"));
  EXPECT_TRUE(Variant(true) == Variant(u"TRUE"));
  EXPECT_TRUE(Variant(true) == Variant(-1));
  EXPECT_TRUE(Variant::FromDate(5) == Variant(5));
  EXPECT_TRUE(Variant::FromDate(rtl::EncodeDate(2019, 5, 8)) == Variant(u"05/08/2019"));  // text read as a date

  EXPECT_TRUE(Variant::Null() == Variant::Null());
  // Null equals nothing but Null. Against an empty variant it still has an order and ranks higher,
  // while against 0, empty text or False the result is only "not equal".
  for (const Variant& other : {Variant(), Variant(0), Variant(u""), Variant(false)}) {
    EXPECT_FALSE(Variant::Null() == other);
    EXPECT_EQ(rtl::VarCompareValue(Variant::Null(), other), other.IsEmpty() ? rtl::vrGreaterThan : rtl::vrNotEqual);
  }
  EXPECT_TRUE(Variant() == Variant());
  EXPECT_EQ(rtl::VarCompareValue(Variant(), Variant(0)), rtl::vrLessThan);

  // Text that is no number makes the comparison raise instead of answering false, and arrays
  // cannot be compared even with equal contents.
  EXPECT_THROW((void)(Variant(u"abc") == Variant(5)), rtl::EVariantTypeCastError);
  EXPECT_THROW((void)(Variant::FromBytes({1}) == Variant::FromBytes({1})), rtl::EVariantInvalidOpError);
}

TEST(Variant, Arrays) {
  Variant bytes = Variant::FromBytes({1, 2, 3});
  EXPECT_EQ(bytes.ArrayCount(), 3u);
  EXPECT_EQ(bytes.Element(1).VarType(), rtl::varByte);
  EXPECT_EQ(bytes.Element(1).AsInteger(), 2);
  EXPECT_EQ(bytes.Bytes(), (std::vector<uint8_t>{1, 2, 3}));
  // Indexes start at 0, so 3 is one past the end.
  EXPECT_THROW(bytes.Element(3), rtl::EVariantBadIndexError);

  Variant list = Variant::FromArray({Variant(1), Variant(u"x"), Variant::Null(), bytes});
  EXPECT_EQ(list.ArrayCount(), 4u);
  EXPECT_EQ(list.Element(1).AsString(), u"x");
  EXPECT_TRUE(list.Element(2).IsNull());
  EXPECT_EQ(list.Element(3).Bytes().size(), 3u);
  // Bytes works on byte arrays only; an array of variants refuses it even though one of its
  // elements is a byte array.
  EXPECT_THROW(list.Bytes(), rtl::EVariantInvalidOpError);
  EXPECT_THROW(Variant(1).ArrayCount(), rtl::EVariantInvalidOpError);
}

}  // namespace
