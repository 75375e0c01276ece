/*
 * Checks ConvertValue over pairs of source and target types. Raw builds the source bytes, Convert
 * runs the conversion and keeps the returned block with its size, and the accessors of Converted
 * read that block back as the expected type. ErrorOf takes the same route for conversions that
 * must fail and returns the native code. In these cases 30051 reports a value or text that the
 * target can't take, and 30052 a pair without a rule or a source with nothing to convert, such as
 * a null date.
 */
#include "engine/core/value/conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/error/exception.h"
#include "support/raised_error.h"

namespace {

using namespace adl;

const rtl::FormatSettings& English = rtl::FormatSettings::English();
const rtl::FormatSettings& German = rtl::FormatSettings::German();

// A source block: the raw bytes of a scalar, or a text with its terminator.
template <typename T>
std::string Raw(T v) {
  // Copies the value's bytes in the machine's own order. Text and date-times have overloads of
  // their own, which win over this template; without them a string literal would be stored as its
  // pointer.
  std::string bytes(sizeof(T), '\0');
  std::memcpy(bytes.data(), &v, sizeof(T));
  return bytes;
}
// The terminator is appended as part of the data because the conversion is not told the source's
// length.
std::string Raw(const char* text) { return std::string(text) + '\0'; }
std::string Raw(const char16_t* wide) {
  const std::u16string_view text(wide);
  // Two extra zero bytes form the UTF-16 terminator, so u"ab" takes 6 bytes.
  std::string bytes(text.size() * 2 + 2, '\0');
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}
// The date must come first and the time second, the order in which the fields are read back.
std::string Raw(TADLDateTime v) { return Raw(v.Date) + Raw(v.Time); }

// Owns the block a conversion returned, so the accessors are valid only while this object lives.
// Size is filled in by ConvertValue and counts bytes, including the terminator for string targets
// but not for blobs.
struct Converted {
  ValueBlockPtr Block;
  int32_t Size = 0;

  template <typename T>
  T As() const {
    // Copying avoids any alignment demand on the block. T must match the target type, since
    // nothing here compares sizeof(T) with Size.
    T v;
    std::memcpy(&v, Block.get(), sizeof(T));
    return v;
  }
  TADLDateTime DateTime() const { return LoadADLDateTime(Block.get()); }
  // Reads up to the first zero byte and ignores Size, so it suits only terminated narrow text.
  std::string Ansi() const { return std::string(static_cast<const char*>(Block.get())); }
  std::u16string Wide() const { return LoadWideText(Block.get(), Size); }
};

Converted Convert(const std::string& source, TADLBaseFieldType from, TADLBaseFieldType to,
                  const rtl::FormatSettings& settings = English) {
  Converted c;
  // The -1 stands where a source size could be given, which leaves the end of a text to its
  // terminator.
  c.Block = ConvertValue(source.data(), from, to, c.Size, -1, settings);
  return c;
}

// The native code of the conversion's failure.
int32_t ErrorOf(const std::string& source, TADLBaseFieldType from, TADLBaseFieldType to,
                const rtl::FormatSettings& settings = English) {
  // The converted value is dropped; only the raised error matters.
  return test::CodeOf([&] { Convert(source, from, to, settings); });
}

TEST(ValueConversion, FailuresNameBothSQLTypes) {
  try {
    // The trailing x makes the whole text invalid; the leading 12 is not accepted on its own. FAIL
    // catches the case where nothing is raised.
    Convert(Raw("12x"), bftVarchar, bftSignedInt32);
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.Message(), u"Cannot cast from 'STRING' to 'INTEGER' - Native error: 30051");
  }
}

TEST(ValueConversion, IntegersNarrowByBitsButTextAndUnsignedValuesAreChecked) {
  // Between these integer types only the low bits survive: 300 is 0x12C, and its low byte 0x2C is
  // 44.
  EXPECT_EQ(Convert(Raw(int32_t(300)), bftSignedInt32, bftSignedInt8).As<int8_t>(), 44);
  EXPECT_EQ(Convert(Raw(int8_t(-1)), bftSignedInt8, bftUnsignedInt8).As<uint8_t>(), 255);
  EXPECT_EQ(Convert(Raw(int64_t(0x100000005)), bftSignedInt64, bftUnsignedInt32).As<uint32_t>(),
            5u);
  EXPECT_EQ(Convert(Raw(uint32_t(4000000000u)), bftUnsignedInt32, bftSignedInt64).As<int64_t>(),
            4000000000);
  EXPECT_EQ(Convert(Raw(" 42 "), bftChar, bftSignedInt16).As<int16_t>(), 42);
  EXPECT_EQ(Convert(Raw("2147483648"), bftVarchar, bftSignedInt64).As<int64_t>(), 2147483648);
  EXPECT_EQ(Convert(Raw(int32_t(-42)), bftSignedInt32, bftVarchar).Ansi(), "-42");
  EXPECT_EQ(Convert(Raw(uint32_t(4000000000u)), bftUnsignedInt32, bftWideChar).Wide(),
            u"4000000000");

  EXPECT_EQ(ErrorOf(Raw("300"), bftVarchar, bftSignedInt8), 30051);
  EXPECT_EQ(ErrorOf(Raw("-1"), bftVarchar, bftUnsignedInt32), 30051);
  EXPECT_EQ(ErrorOf(Raw("2147483648"), bftVarchar, bftSignedInt32), 30051);
  // Unlike the signed 300 above, an unsigned source is checked against a signed target: 200
  // exceeds 127 and is refused, not turned into -56.
  EXPECT_EQ(ErrorOf(Raw(uint8_t(200)), bftUnsignedInt8, bftSignedInt8), 30051);
  EXPECT_EQ(ErrorOf(Raw(uint32_t(4000000000u)), bftUnsignedInt32, bftSignedInt32), 30051);
  EXPECT_EQ(ErrorOf(Raw(uint32_t(4000000000u)), bftUnsignedInt32, bftDate), 30051);
}

TEST(ValueConversion, FloatsTruncateIntoIntegersWithinRange) {
  // The fraction is cut toward zero, so -2.7 gives -2, not -3. The whole part must then fit: 1e10
  // is beyond 32 bits and 1e19 beyond 64.
  EXPECT_EQ(Convert(Raw(-2.7), bftDouble, bftSignedInt32).As<int32_t>(), -2);
  EXPECT_EQ(ErrorOf(Raw(1e10), bftDouble, bftSignedInt32), 30051);
  EXPECT_EQ(ErrorOf(Raw(1e19), bftDouble, bftSignedInt64), 30051);
  EXPECT_EQ(ErrorOf(Raw(1e300), bftDouble, bftSingle), 30051);
  EXPECT_EQ(Convert(Raw(1.5f), bftSingle, bftDouble).As<double>(), 1.5);
}

TEST(ValueConversion, FloatTextReadsBackUnderEitherSeparator) {
  // With German settings both the point and the comma are read as the decimal separator; English
  // settings refuse the comma.
  EXPECT_EQ(Convert(Raw("3.5"), bftVarchar, bftDouble, German).As<double>(), 3.5);
  EXPECT_EQ(Convert(Raw("3,5"), bftVarchar, bftDouble, German).As<double>(), 3.5);
  EXPECT_EQ(Convert(Raw(" -1.25E2 "), bftVarchar, bftDouble, English).As<double>(), -125.0);
  EXPECT_EQ(ErrorOf(Raw("3,5"), bftVarchar, bftDouble, English), 30051);

  const Converted text = Convert(Raw(3.5), bftDouble, bftVarchar, German);
  EXPECT_EQ(text.Ansi(), "3,5");
  // Three characters and the terminator.
  EXPECT_EQ(text.Size, 4);
  EXPECT_EQ(Convert(text.Ansi() + '\0', bftVarchar, bftDouble, German).As<double>(), 3.5);
  // The single is printed as the double it widens to, with 15 significant digits, which shows its
  // rounding error.
  EXPECT_EQ(Convert(Raw(0.1f), bftSingle, bftVarchar).Ansi(), "0.100000001490116");
}

TEST(ValueConversion, FloatsToTimesRoundOnlyForDoubles) {
  const Converted dt = Convert(Raw(1.5), bftDouble, bftDateTime);
  // The whole part is the day and the fraction is a share of 86400000 milliseconds, so 0.5 becomes
  // 43200000.
  EXPECT_EQ(dt.DateTime().Date, 1);
  EXPECT_EQ(dt.DateTime().Time, 43200000);
  // As a bare time the number counts milliseconds: a double of 1.5 rounds to 2, while a single is
  // cut to 1.
  EXPECT_EQ(Convert(Raw(1.5), bftDouble, bftTime).As<int32_t>(), 2);
  EXPECT_EQ(Convert(Raw(1.5f), bftSingle, bftTime).As<int32_t>(), 1);
  const Converted negative = Convert(Raw(-1.5), bftDouble, bftDateTime);
  // The whole part is cut toward zero and the fraction loses its sign, so -1.5 is day -1 at noon,
  // not day -2.
  EXPECT_EQ(negative.DateTime().Date, -1);
  EXPECT_EQ(negative.DateTime().Time, 43200000);
  EXPECT_EQ(ErrorOf(Raw(2.5), bftCurrency, bftTime), 30052);
}

TEST(ValueConversion, DateTimesAsNumbers) {
  const std::string sixAm = Raw(TADLDateTime{693594, 21600000});
  // 21600000 of 86400000 milliseconds is a quarter of a day, hence the .25.
  EXPECT_EQ(Convert(sixAm, bftDateTime, bftDouble).As<double>(), 693594.25);
  EXPECT_EQ(Convert(sixAm, bftDateTime, bftCurrency).As<double>(), 693594.25);
  EXPECT_EQ(LoadExtended(Convert(sixAm, bftDateTime, bftExtended).Block.get()), 693594.25L);
  EXPECT_EQ(Convert(sixAm, bftDateTime, bftSignedInt64).As<int64_t>(), 693594);
  // The day number is range-checked here, not cut to its low bits: 693594 is above 32767.
  EXPECT_EQ(ErrorOf(sixAm, bftDateTime, bftSignedInt16), 30051);
  // The half that the source lacks is filled with its null marker, not with zero.
  EXPECT_EQ(Convert(Raw(int32_t(693594)), bftDate, bftDateTime).DateTime().Time, ADLNullTime);
  EXPECT_EQ(Convert(Raw(int32_t(5000)), bftTime, bftDateTime).DateTime().Date, NullEngineDate);
}

TEST(ValueConversion, DatesAndTimesAsTextFollowTheLocale) {
  EXPECT_EQ(Convert(Raw("01/01/0001"), bftVarchar, bftDate).As<int32_t>(), 1);
  EXPECT_EQ(Convert(Raw("30.12.1899"), bftVarchar, bftDate, German).As<int32_t>(), 693594);
  EXPECT_EQ(Convert(Raw(int32_t(693594)), bftDate, bftVarchar).Ansi(), "12/30/1899");
  EXPECT_EQ(Convert(Raw(int32_t(693594)), bftDate, bftVarchar, German).Ansi(), "30.12.1899");
  // 45296789 is 12:34:56 and 789 milliseconds; the text drops the milliseconds, so reading it back
  // gives 45296000.
  EXPECT_EQ(Convert(Raw(int32_t(45296789)), bftTime, bftVarchar).Ansi(), "12:34:56");
  EXPECT_EQ(Convert(Raw("12:34:56"), bftVarchar, bftTime).As<int32_t>(), 45296000);
  EXPECT_EQ(Convert(Raw(TADLDateTime{693594, 21600000}), bftDateTime, bftVarchar).Ansi(),
            "12/30/1899 06:00:00");
  // A time of exactly midnight is left out of the text.
  EXPECT_EQ(Convert(Raw(TADLDateTime{693594, 0}), bftDateTime, bftVarchar).Ansi(), "12/30/1899");
  const Converted parsed = Convert(Raw("12/31/2000 23:59:59"), bftVarchar, bftDateTime);
  EXPECT_EQ(parsed.DateTime().Time, 86399000);
  // English settings put the month first, and 31 is no month.
  EXPECT_EQ(ErrorOf(Raw("31/12/2000"), bftVarchar, bftDate), 30051);
}

TEST(ValueConversion, NullDatesAndTimesHaveNoText) {
  EXPECT_EQ(ErrorOf(Raw(NullEngineDate), bftDate, bftVarchar), 30052);
  EXPECT_EQ(ErrorOf(Raw(ADLNullTime), bftTime, bftWideVarchar), 30052);
  EXPECT_EQ(ErrorOf(Raw(TADLDateTime{NullEngineDate, ADLNullTime}), bftDateTime, bftChar), 30052);
  // As a logical, a null date is false and raises nothing.
  EXPECT_EQ(Convert(Raw(NullEngineDate), bftDate, bftLogical).As<int16_t>(), 0);
}

TEST(ValueConversion, BooleansAndCurrency) {
  for (const char* t : {"TRUE", "true", "1"})
    EXPECT_EQ(Convert(Raw(t), bftVarchar, bftLogical).As<int16_t>(), -1) << t;
  // Text that is not a known true word becomes false, not an error.
  EXPECT_EQ(Convert(Raw("yes"), bftVarchar, bftLogical).As<int16_t>(), 0);
  EXPECT_EQ(Convert(Raw(int16_t(-1)), bftLogical, bftVarchar).Ansi(), "True");
  EXPECT_EQ(Convert(Raw(int16_t(0)), bftLogical, bftSignedInt32).As<int32_t>(), 0);
  EXPECT_EQ(ErrorOf(Raw(int16_t(-1)), bftLogical, bftCurrency), 30052);
  EXPECT_EQ(ErrorOf(Raw(int16_t(-1)), bftLogical, bftDate), 30052);

  EXPECT_EQ(Convert(Raw(12.5), bftCurrency, bftVarchar).Ansi(), "12.5");
  EXPECT_EQ(Convert(Raw(12.5), bftCurrency, bftVarchar, German).Ansi(), "12,5");
  // Currency text keeps at most four decimals, and reading rounds to four as well: 1.23456 becomes
  // 1.2346.
  EXPECT_EQ(Convert(Raw(1.0 / 3), bftCurrency, bftVarchar).Ansi(), "0.3333");
  EXPECT_EQ(Convert(Raw("1,23456"), bftVarchar, bftCurrency, German).As<double>(), 1.2346);
}

TEST(ValueConversion, TextWidthsAndBlobs) {
  const Converted wide = Convert(Raw(u"Gr\u00FC\u00DFe"), bftWideClob, bftVarchar);
  EXPECT_EQ(wide.Ansi(),
            "Gr\xFC\xDF"
            "e");
  // Five characters and the terminator, one byte each.
  EXPECT_EQ(wide.Size, 6);
  EXPECT_EQ(Convert(Raw(u"\u20ACuro"), bftWideClob, bftWideVarchar).Wide(), u"\u20ACuro");

  const Converted clob = Convert(Raw("abc"), bftVarchar, bftWideClob);
  EXPECT_EQ(clob.Size, 6);  // the data; two zero bytes stay behind it
  EXPECT_EQ(std::memcmp(clob.Block.get(), "a\0b\0c\0\0\0", 8), 0);
  // A blob counts only the data: two units of two bytes, without the terminator.
  EXPECT_EQ(Convert(Raw(u"ab"), bftWideVarchar, bftBlob).Size, 4);

  EXPECT_EQ(ErrorOf(Raw(""), bftVarchar, bftWideVarchar), 30052);
  EXPECT_EQ(Convert(Raw(""), bftVarchar, bftVarchar).Size, 1);
}

TEST(ValueConversion, PairsWithoutARule) {
  EXPECT_EQ(ErrorOf(Raw(int32_t(1)), bftSignedInt32, bftBlob), 30052);
  EXPECT_EQ(ErrorOf(Raw(int32_t(1)), bftSignedInt32, bftBytes), 30052);
  // Even a conversion to the same type is refused for bytes.
  EXPECT_EQ(ErrorOf(Raw(int32_t(1)), bftBytes, bftBytes), 30052);
  EXPECT_EQ(ErrorOf(Raw(int32_t(1)), bftVarBytes, bftVarchar), 30052);
  EXPECT_EQ(ErrorOf(Raw(int32_t(1)), bftSignedInt32, bftUnknown), 30052);
  EXPECT_EQ(ErrorOf(Raw("abc"), bftVarchar, bftBFile), 30052);
}

TEST(ValueConversion, SourceSizeBoundsTheTextRead) {
  const char unterminated[] = {'4', '2', '7'};
  int32_t size = 0;
  // A size of 2 ends the text after "42", so the 7 is not read and no terminator is needed.
  ValueBlockPtr block = ConvertValue(unterminated, bftChar, bftSignedInt32, size, 2);
  EXPECT_EQ(rtl::ReadLE<int32_t>({static_cast<const uint8_t*>(block.get()), static_cast<std::size_t>(size)}, 0), 42);

  // A fixed-width source shorter than its type reads as if zero-filled,
  // also when the type stays the same.
  const uint8_t two[] = {0x2A, 0x01};
  // The two missing high bytes count as zero, so 2A 01 reads as 0x0000012A.
  block = ConvertValue(two, bftSignedInt32, bftSignedInt32, size, 2);
  ASSERT_EQ(size, 4);
  EXPECT_EQ(rtl::ReadLE<int32_t>({static_cast<const uint8_t*>(block.get()), 4}, 0), 0x12A);
}

}  // namespace
