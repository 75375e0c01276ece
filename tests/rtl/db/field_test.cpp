/*
 * Checks how fields of the various types convert, store and report their values. The main fixture
 * opens a dataset with a column per type and leaves it in insert state, so a test can write to a
 * field and read it back, either as a typed value or as the raw bytes exchanged with the dataset.
 * Other tests cover date texts under changing format settings, conversion errors, validation, and
 * how fields are matched to or made from the definitions at Open. Settings given to the dataset
 * are read again on later reads, so a local record must stay alive while in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "support/memory_data_set.h"
#include "rtl/time/date_time.h"
#include "rtl/db/field/binary_fields.h"
#include "rtl/db/field/blob_fields.h"
#include "rtl/db/field/boolean_field.h"
#include "rtl/db/field/field_class.h"
#include "rtl/db/field/date_time_fields.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/db/field/string_fields.h"
#include "rtl/base/exceptions.h"

namespace {

using namespace rtl;
using rtl::testing::TMemoryDataSet;

struct Column {
  const char16_t* name;
  TFieldType type;
  int32_t size;
};

// The order matters: DefaultFieldsHaveTheClassOfTheirType compares its list of class names with
// these entries by index. A size of 0 goes with types that take no length.
const Column kColumns[] = {
    {u"S", ftString, 5},        {u"FC", ftFixedChar, 3},   {u"G", ftGuid, 38},
    {u"W", ftWideString, 4},    {u"FW", ftFixedWideChar, 2}, {u"SI", ftSmallint, 0},
    {u"TI", ftShortint, 0},     {u"B", ftByte, 0},         {u"WO", ftWord, 0},
    {u"I", ftInteger, 0},       {u"AI", ftAutoInc, 0},     {u"LW", ftLongWord, 0},
    {u"L", ftLargeint, 0},      {u"F", ftFloat, 0},        {u"C", ftCurrency, 0},
    {u"BO", ftBoolean, 0},      {u"D", ftDate, 0},         {u"T", ftTime, 0},
    {u"DT", ftDateTime, 0},     {u"TS", ftTimeStamp, 0},   {u"BY", ftBytes, 4},
    {u"VB", ftVarBytes, 4},     {u"BL", ftBlob, 0},        {u"M", ftMemo, 0},
    {u"WM", ftWideMemo, 0},     {u"GR", ftGraphic, 0},
};

// A dataset with one column of each type, in insert state.
class FieldBufferTest : public ::testing::Test {
protected:
  void SetUp() override {
    ds.SetName(u"T");
    for (const Column& c : kColumns) ds.FieldDefs()->Add(c.name, c.type, c.size);
    ds.Open();
    // Append leaves a blank record pending, because fields refuse values while the dataset is just
    // browsing.
    ds.Append();
  }
  TField* F(const char16_t* name) { return ds.FieldByName(name); }
  // The bytes the field exchanges with the dataset.
  std::vector<uint8_t> Raw(const char16_t* name) {
    // The buffer gets exactly DataSize bytes, which is what GetData fills. The expectation also
    // catches a null field, so set a value before calling this.
    TField* field = F(name);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(field->DataSize()));
    EXPECT_TRUE(field->GetData(bytes.data()));
    return bytes;
  }
  // Copies the value as it lies in memory, in the byte order of the machine, to compare it with
  // what Raw returns.
  template <typename T>
  static std::vector<uint8_t> BytesOf(T value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
  }

  TMemoryDataSet ds;
};

TEST_F(FieldBufferTest, DefaultFieldsHaveTheClassOfTheirType) {
  const char* expected[] = {"TStringField", "TStringField", "TGuidField", "TWideStringField",
                            "TWideStringField", "TSmallintField", "TShortintField", "TByteField",
                            "TWordField", "TIntegerField", "TAutoIncField", "TLongWordField",
                            "TLargeintField", "TFloatField", "TCurrencyField", "TBooleanField",
                            "TDateField", "TTimeField", "TDateTimeField", "TSQLTimeStampField",
                            "TBytesField", "TVarBytesField", "TBlobField", "TMemoField",
                            "TWideMemoField", "TGraphicField"};
  ASSERT_EQ(ds.FieldCount(), static_cast<int>(std::size(kColumns)));
  for (int i = 0; i < ds.FieldCount(); ++i) {
    TField* field = ds.Fields()->Fields(i);
    EXPECT_STREQ(field->ClassName(), expected[i]);
    EXPECT_EQ(field->DataType(), kColumns[i].type);
    EXPECT_EQ(field->FieldNo(), i + 1);
    EXPECT_TRUE(field->IsNull());
  }
  // Text takes its characters plus a terminator: 5 + 1 for S, 38 + 1 for G, and (4 + 1) * 2 for
  // the two-byte characters of W. VB puts a two-byte length before its 4 bytes. A blob has no
  // bytes in the record, hence 0.
  EXPECT_EQ(F(u"S")->DataSize(), 6);
  EXPECT_EQ(F(u"W")->DataSize(), 10);
  EXPECT_EQ(F(u"G")->DataSize(), 39);
  EXPECT_EQ(F(u"VB")->DataSize(), 6);
  EXPECT_EQ(F(u"BL")->DataSize(), 0);
}

TEST_F(FieldBufferTest, EachTypeExchangesItsOwnForm) {
  F(u"S")->SetAsString(u"K\u00E4se!!");  // cut to 5 characters
  F(u"W")->SetAsString(u"\u03B1\u03B2");
  F(u"SI")->SetAsInteger(-2);
  F(u"B")->SetAsInteger(200);
  F(u"LW")->SetAsLargeInt(4000000000);
  F(u"L")->SetAsLargeInt(-5);
  // The scaled value counts ten-thousandths, so 123400 is 12.34, which the field exchanges as a
  // double.
  F(u"C")->SetAsCurrency(Currency::FromScaled(123400));
  F(u"BO")->SetAsBoolean(true);
  F(u"D")->SetAsDateTime(2.0);
  F(u"DT")->SetAsDateTime(2.5);
  F(u"TS")->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 16));
  F(u"BY")->SetAsBytes({1, 2});
  F(u"VB")->SetAsBytes({7, 8, 9, 10, 11});

  EXPECT_EQ(Raw(u"S"), (std::vector<uint8_t>{'K', 0xE4, 's', 'e', '!', 0}));
  // Two bytes per character with the low byte first, so U+03B1 becomes B1 03. The places not used
  // by the two characters, and the terminator, are zero.
  EXPECT_EQ(Raw(u"W"), (std::vector<uint8_t>{0xB1, 0x03, 0xB2, 0x03, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Raw(u"SI"), BytesOf<int16_t>(-2));
  EXPECT_EQ(Raw(u"B"), (std::vector<uint8_t>{200}));
  EXPECT_EQ(Raw(u"LW"), BytesOf<uint32_t>(4000000000u));
  EXPECT_EQ(Raw(u"L"), BytesOf<int64_t>(-5));
  EXPECT_EQ(Raw(u"C"), BytesOf<double>(12.34));
  EXPECT_EQ(Raw(u"BO"), (std::vector<uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(Raw(u"D"), BytesOf<double>(2.0));
  EXPECT_EQ(Raw(u"DT"), BytesOf<double>(2.5));
  // Year, month, day, hour, minute and second take two bytes each, low byte first: E8 07 is 7 *
  // 256 + 232 = 2024. The 16 milliseconds follow, and the rest is zero.
  EXPECT_EQ(Raw(u"TS"), (std::vector<uint8_t>{0xE8, 0x07, 2, 0, 29, 0, 13, 0, 14, 0, 15, 0, 16, 0, 0, 0}));
  EXPECT_EQ(Raw(u"BY"), (std::vector<uint8_t>{1, 2, 0, 0}));
  // The first two bytes give the length. Five bytes were assigned, the column holds 4, so the
  // length is 4 and the 11 is cut off.
  EXPECT_EQ(Raw(u"VB"), (std::vector<uint8_t>{4, 0, 7, 8, 9, 10}));
  F(u"BO")->SetAsBoolean(false);
  EXPECT_EQ(Raw(u"BO"), (std::vector<uint8_t>{0, 0}));
}

TEST_F(FieldBufferTest, ValuesSurvivePostAndReadBack) {
  // The last millisecond of a day: a rounding error in either date-and-time field would tip it
  // into the next year.
  const TDateTime when = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 999);
  std::vector<std::function<void()>> write = {
      [&] { F(u"S")->SetAsString(u"abc"); },
      [&] { F(u"FC")->SetAsString(u"xy"); },
      [&] { F(u"G")->SetAsString(u"{00000000-0000-0000-0000-000000000001}"); },
      [&] { F(u"W")->SetAsWideString(u"\u00DF\u4E2D"); },
      [&] { F(u"FW")->SetAsString(u"ab"); },
      [&] { F(u"SI")->SetAsInteger(-32768); },
      [&] { F(u"TI")->SetAsInteger(-128); },
      [&] { F(u"B")->SetAsInteger(255); },
      [&] { F(u"WO")->SetAsInteger(65535); },
      [&] { F(u"I")->SetAsInteger(-2147483647 - 1); },
      [&] { F(u"AI")->SetAsInteger(42); },
      [&] { F(u"LW")->SetAsLargeInt(4294967295); },
      [&] { F(u"L")->SetAsLargeInt(INT64_MIN); },
      [&] { F(u"F")->SetAsFloat(0.1); },
      [&] { F(u"C")->SetAsFloat(9.99); },
      [&] { F(u"BO")->SetAsBoolean(true); },
      [&] { F(u"D")->SetAsDateTime(45000); },
      [&] { F(u"T")->SetAsDateTime(0.75); },
      [&] { F(u"DT")->SetAsDateTime(when); },
      [&] { F(u"TS")->SetAsDateTime(when); },
      [&] { F(u"BY")->SetAsBytes({0, 255, 1, 2}); },
      [&] { F(u"VB")->SetAsBytes({}); },
      [&] { F(u"BL")->SetAsBytes({0, 1, 0, 2}); },
      [&] { F(u"M")->SetAsString(u"line 1\r\nline 2"); },
      [&] { F(u"WM")->SetAsString(u"\u20AC wide"); },
      [&] { F(u"GR")->SetAsBytes({9}); },
  };
  // The steps run while the record from SetUp is pending; after Post the values come from the
  // stored row. Several of them are the smallest or largest value of their type.
  for (auto& step : write) step();
  ds.Post();
  ds.First();
  EXPECT_EQ(F(u"S")->AsString(), u"abc");
  EXPECT_EQ(F(u"FC")->AsString(), u"xy");
  EXPECT_EQ(F(u"G")->AsString(), u"{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(F(u"W")->AsWideString(), u"\u00DF\u4E2D");
  EXPECT_EQ(F(u"FW")->AsString(), u"ab");
  EXPECT_EQ(F(u"SI")->AsInteger(), -32768);
  EXPECT_EQ(F(u"TI")->AsInteger(), -128);
  EXPECT_EQ(F(u"B")->AsInteger(), 255);
  EXPECT_EQ(F(u"WO")->AsInteger(), 65535);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot be
  // formed by negating a literal.
  EXPECT_EQ(F(u"I")->AsInteger(), -2147483647 - 1);
  EXPECT_EQ(F(u"AI")->AsInteger(), 42);
  EXPECT_EQ(F(u"LW")->AsLargeInt(), 4294967295);
  EXPECT_EQ(F(u"L")->AsLargeInt(), INT64_MIN);
  EXPECT_EQ(F(u"F")->AsFloat(), 0.1);
  EXPECT_EQ(F(u"C")->AsCurrency(), Currency::FromScaled(99900));
  EXPECT_TRUE(F(u"BO")->AsBoolean());
  EXPECT_EQ(F(u"D")->AsDateTime(), 45000);
  EXPECT_EQ(F(u"T")->AsDateTime(), 0.75);
  EXPECT_EQ(F(u"DT")->AsDateTime(), when);
  // TS keeps separate parts instead of a double, so putting them together again may differ in the
  // last bits. The tolerance of 1e-9 days is about 0.09 milliseconds, still finer than the stored
  // precision.
  EXPECT_NEAR(F(u"TS")->AsDateTime(), when, 1e-9);
  EXPECT_EQ(F(u"BY")->AsBytes(), (std::vector<uint8_t>{0, 255, 1, 2}));
  EXPECT_TRUE(F(u"VB")->AsBytes().empty());
  // An empty byte value is a value: its length is 0, but the field is not null.
  EXPECT_FALSE(F(u"VB")->IsNull());
  EXPECT_EQ(F(u"BL")->AsBytes(), (std::vector<uint8_t>{0, 1, 0, 2}));
  EXPECT_EQ(F(u"M")->AsString(), u"line 1\r\nline 2");
  EXPECT_EQ(F(u"WM")->AsString(), u"\u20AC wide");
  EXPECT_EQ(F(u"GR")->AsBytes(), (std::vector<uint8_t>{9}));
  for (int i = 0; i < ds.FieldCount(); ++i) EXPECT_FALSE(ds.Fields()->Fields(i)->IsNull()) << i;
}

// Texts of every length up to the field's size read back whole, the last
// filling the field with no room for a terminator; a longer one is cut.
TEST_F(FieldBufferTest, TextsReadBackAtEveryLength) {
  const std::u16string text = u"abcdefg";
  for (const char16_t* name : {u"S", u"W"}) {
    TField* field = F(name);
    // The field is not cleared between rounds, so each longer text has to replace the previous one
    // completely.
    for (std::size_t length = 1; length <= text.size(); ++length) {
      field->SetAsString(text.substr(0, length));
      // With 7 characters, S keeps the first 5 and W the first 4; up to these sizes the whole text
      // is expected.
      const std::size_t expected = std::min<std::size_t>(length, static_cast<std::size_t>(field->Size()));
      EXPECT_EQ(field->AsString(), text.substr(0, expected)) << static_cast<char>(name[0]) << ' ' << length;
    }
  }
}

// The grid's reads: each date kind's text under the settings in force at the
// read, the settings changed between two reads of the same value.
TEST_F(FieldBufferTest, DateTextsFollowTheSettingsOfEachRead) {
  FormatSettings own = FormatSettings::German();
  // The slash stands for the date separator and is not printed as such: with the separator below,
  // 8 May 2019 reads 2019-5-8. Single m and d leave out the leading zero.
  own.ShortDateFormat = u"yyyy/m/d";
  own.DateSeparator = u'-';
  own.LongTimeFormat = u"h:nn am/pm";
  const FormatSettings* settings[] = {&FormatSettings::German(), &FormatSettings::English(), &own};
  struct Case {
    TDateTime value;
    const char16_t* expected[3][3];  // per settings: date, time, date and time
  };
  // The second value falls on midnight: the time field still shows 00:00:00 or 12:00 am, but the
  // combined fields show the date alone. The third lies five minutes after midnight, which the
  // 12-hour format writes as 12:05 am.
  const Case cases[] = {
      {EncodeDate(2019, 5, 8) + EncodeTime(13, 45, 30, 123),
       {{u"08.05.2019", u"13:45:30", u"08.05.2019 13:45:30"},
        {u"05/08/2019", u"13:45:30", u"05/08/2019 13:45:30"},
        {u"2019-5-8", u"1:45 pm", u"2019-5-8 1:45 pm"}}},
      {EncodeDate(2000, 1, 1),
       {{u"01.01.2000", u"00:00:00", u"01.01.2000"},
        {u"01/01/2000", u"00:00:00", u"01/01/2000"},
        {u"2000-1-1", u"12:00 am", u"2000-1-1"}}},
      {EncodeDate(1905, 11, 30) + EncodeTime(0, 5, 7, 0),
       {{u"30.11.1905", u"00:05:07", u"30.11.1905 00:05:07"},
        {u"11/30/1905", u"00:05:07", u"11/30/1905 00:05:07"},
        {u"1905-11-30", u"12:05 am", u"1905-11-30 12:05 am"}}},
  };
  for (const Case& c : cases) {
    for (const char16_t* name : {u"D", u"T", u"DT", u"TS"}) F(name)->SetAsDateTime(c.value);
    for (int round = 0; round < 2; ++round) {  // back to the first settings after the last
      for (std::size_t s = 0; s < std::size(settings); ++s) {
        ds.SetFormatSettings(*settings[s]);
        EXPECT_EQ(F(u"D")->AsString(), c.expected[s][0]) << s;
        EXPECT_EQ(F(u"T")->AsString(), c.expected[s][1]) << s;
        EXPECT_EQ(F(u"DT")->AsString(), c.expected[s][2]) << s;
        EXPECT_EQ(F(u"TS")->AsString(), c.expected[s][2]) << s;
      }
    }
  }
  ds.SetFormatSettings(FormatSettings::English());  // `own` goes out of scope
}

// The settings record the dataset reads, changed in place between two reads:
// the next read of each field shows the change, the date and the date-and-time
// formats read in turn.
TEST_F(FieldBufferTest, DateTextsFollowASettingChangedBetweenReads) {
  FormatSettings own = FormatSettings::German();
  ds.SetFormatSettings(own);
  for (const char16_t* name : {u"D", u"DT"}) F(name)->SetAsDateTime(EncodeDate(2019, 5, 8) + EncodeTime(13, 45, 30, 0));
  struct Case {
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(FormatSettings&);
    const char16_t* date;
    const char16_t* dateTime;
  };
  // The changes build on each other and the order counts. The new date format still uses the
  // German dot, giving 2019.05.08; the next step turns it into 2019-05-08, and the time format
  // then changes the combined text alone. The last two replace the whole record.
  const Case cases[] = {
      {[](FormatSettings&) {}, u"08.05.2019", u"08.05.2019 13:45:30"},
      {[](FormatSettings& s) { s.ShortDateFormat = u"yyyy/mm/dd"; }, u"2019.05.08", u"2019.05.08 13:45:30"},
      {[](FormatSettings& s) { s.DateSeparator = u'-'; }, u"2019-05-08", u"2019-05-08 13:45:30"},
      {[](FormatSettings& s) { s.LongTimeFormat = u"h:nn am/pm"; }, u"2019-05-08", u"2019-05-08 1:45 pm"},
      {[](FormatSettings& s) { s = FormatSettings::English(); }, u"05/08/2019", u"05/08/2019 13:45:30"},
      {[](FormatSettings& s) { s = FormatSettings::German(); }, u"08.05.2019", u"08.05.2019 13:45:30"},
  };
  for (const Case& c : cases) {
    c.change(own);
    // The second round reads D right after DT, so a format kept from one field must not reach the
    // other.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(F(u"D")->AsString(), c.date);
      EXPECT_EQ(F(u"DT")->AsString(), c.dateTime);
    }
  }
  ds.SetFormatSettings(FormatSettings::English());  // `own` goes out of scope
}

// Texts up to 1023 characters are read on the stack, longer ones on the heap:
// both whole, at and around the limit.
TEST(FieldText, LongTextsReadWhole) {
  for (int32_t size : {1023, 1024, 3000}) {
    TMemoryDataSet ds;
    ds.FieldDefs()->Add(u"LONG", ftString, size);
    ds.Open();
    ds.Append();
    // The text fills the field exactly and ends in a character outside ASCII, so a lost last
    // character or a wrong conversion at the end shows.
    const std::u16string full = std::u16string(static_cast<std::size_t>(size) - 1, u'x') + u"\u00E4";
    // The one-character text comes second, written over the long one, so nothing of the old text
    // may remain.
    for (const std::u16string& text : {full, std::u16string(u"\u00E4")}) {
      ds.FieldByName(u"LONG")->SetAsString(text);
      EXPECT_EQ(ds.FieldByName(u"LONG")->AsString(), text) << size;
    }
  }
}

// Covers both ways to be null: cleared after a value, and not set at all. A null field reads as an
// empty text or 0, so just IsNull or the variant tells it from a real empty or zero value.
TEST_F(FieldBufferTest, ClearedAndUnsetFieldsAreNull) {
  F(u"I")->SetAsInteger(5);
  F(u"I")->Clear();
  F(u"M")->SetAsString(u"x");
  F(u"M")->Clear();
  EXPECT_TRUE(F(u"I")->IsNull());
  EXPECT_TRUE(F(u"M")->IsNull());
  EXPECT_EQ(F(u"I")->AsString(), u"");
  EXPECT_EQ(F(u"I")->AsInteger(), 0);
  EXPECT_EQ(F(u"S")->AsString(), u"");
  EXPECT_TRUE(F(u"F")->Value().IsNull());
  EXPECT_TRUE(F(u"BO")->Value().IsNull());
  EXPECT_EQ(F(u"D")->AsString(), u"");
  F(u"S")->SetValue(Variant(u"v"));
  F(u"S")->SetValue(Variant::Null());
  EXPECT_TRUE(F(u"S")->IsNull());
}

TEST_F(FieldBufferTest, TextConversionsAndTheirErrors) {
  ds.SetFormatSettings(FormatSettings::German());
  F(u"I")->SetAsString(u"-17");
  EXPECT_EQ(F(u"I")->AsInteger(), -17);
  F(u"F")->SetAsString(u"2,5");
  EXPECT_EQ(F(u"F")->AsFloat(), 2.5);
  EXPECT_EQ(F(u"F")->AsString(), u"2,5");
  F(u"C")->SetAsFloat(1234.5);
  EXPECT_EQ(F(u"C")->Text(), u"1234,50");
  F(u"D")->SetAsString(u"24.12.2023");
  EXPECT_EQ(F(u"D")->AsDateTime(), EncodeDate(2023, 12, 24));
  EXPECT_EQ(F(u"D")->AsString(), u"24.12.2023");
  // A single letter is accepted for false and case does not matter, but reading gives the full
  // word. Other words, such as yes below, are refused.
  F(u"BO")->SetAsString(u"f");
  EXPECT_FALSE(F(u"BO")->AsBoolean());
  EXPECT_EQ(F(u"BO")->AsString(), u"False");
  F(u"BO")->SetAsString(u"TRUE");
  EXPECT_EQ(F(u"BO")->DisplayText(), u"True");
  F(u"S")->SetAsInteger(12);
  EXPECT_EQ(F(u"S")->AsInteger(), 12);
  // An empty text clears a numeric field instead of raising a conversion error.
  F(u"I")->SetAsString(u"");
  EXPECT_TRUE(F(u"I")->IsNull());

  auto message = [](const std::function<void()>& f) -> std::u16string {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return u"(none)";
  };
  EXPECT_EQ(message([&] { F(u"I")->SetAsString(u"1a"); }), u"'1a' is not a valid integer value for field 'I'");
  // The German settings are in force and expect a decimal comma, so the point makes this text
  // invalid.
  EXPECT_EQ(message([&] { F(u"F")->SetAsString(u"1.5"); }),
            u"'1.5' is not a valid floating point value for field 'F'");
  EXPECT_EQ(message([&] { F(u"BO")->SetAsString(u"yes"); }), u"'yes' is not a valid boolean value for field 'BO'");
  EXPECT_EQ(message([&] { F(u"SI")->SetAsInteger(40000); }),
            u"40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767");
  EXPECT_EQ(message([&] { F(u"B")->SetAsInteger(-1); }),
            u"-1 is not a valid value for field 'B'. The allowed range is 0 to 255");
  EXPECT_EQ(message([&] { F(u"BO")->SetAsInteger(1); }), u"Cannot access field 'BO' as type Integer");
  EXPECT_EQ(message([&] { F(u"BL")->SetAsDateTime(1); }), u"Cannot access field 'BL' as type DateTime");
  auto* limited = static_cast<TIntegerField*>(F(u"I"));
  limited->SetMinValue(1);
  limited->SetMaxValue(10);
  EXPECT_EQ(message([&] { limited->SetAsInteger(11); }),
            u"11 is not a valid value for field 'I'. The allowed range is 1 to 10");
  F(u"LW")->SetAsLargeInt(4000000000);
  // 4000000000 is valid for this column but above 2147483647, so reading it as a 32-bit integer
  // raises an error instead of wrapping to a negative number.
  EXPECT_THROW(F(u"LW")->AsInteger(), ERangeError);
}

TEST_F(FieldBufferTest, VariantsAndAssign) {
  F(u"SI")->SetValue(Variant(int32_t{7}));
  // The variant read back has the field's type, not that of the value assigned: a 32-bit 7 comes
  // back as a smallint.
  EXPECT_EQ(F(u"SI")->Value().VarType(), varSmallint);
  F(u"F")->SetValue(Variant(u"1.25"));
  EXPECT_EQ(F(u"F")->AsFloat(), 1.25);
  F(u"BY")->SetValue(Variant::FromBytes({5, 6}));
  // Two bytes were assigned to a column of 4, so the rest is filled with zeros. The blob assigned
  // from this field below takes over the padding as well.
  EXPECT_EQ(F(u"BY")->Value().Bytes(), (std::vector<uint8_t>{5, 6, 0, 0}));
  F(u"DT")->SetValue(Variant::FromDate(3.25));
  EXPECT_EQ(F(u"DT")->Value().VarType(), varDate);
  F(u"WM")->SetValue(Variant(u"memo"));
  EXPECT_EQ(F(u"WM")->Value().VarType(), varUString);
  F(u"M")->SetValue(Variant(u"memo"));
  EXPECT_EQ(F(u"M")->Value().VarType(), varString);

  F(u"L")->Assign(*F(u"SI"));
  EXPECT_EQ(F(u"L")->AsLargeInt(), 7);
  F(u"S")->Assign(*F(u"DT"));
  EXPECT_EQ(F(u"S")->AsString().size(), 5u);  // the date text, cut to the field's size
  F(u"I")->Assign(*F(u"TI"));  // TI has no value
  EXPECT_TRUE(F(u"I")->IsNull());
  F(u"GR")->Assign(*F(u"BY"));
  EXPECT_EQ(F(u"GR")->AsBytes(), (std::vector<uint8_t>{5, 6, 0, 0}));
}

TEST_F(FieldBufferTest, ValidateSeesTheNewValueAndMayRefuseIt) {
  TField* field = F(u"I");
  field->SetAsInteger(1);
  int seen = 0;
  // While this handler runs, reading the field gives the proposed value, although it is not stored
  // yet. Throwing here rejects it.
  field->OnValidate = [&seen](TField* sender) {
    seen = sender->AsInteger();
    if (seen < 0) throw EDatabaseError(u"negative");
  };
  int changes = 0;
  field->OnChange = [&changes](TField*) { ++changes; };
  field->SetAsInteger(5);
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(field->SetAsInteger(-3), EDatabaseError);
  EXPECT_EQ(seen, -3);
  // The refused -3 leaves the previous 5 in place, and OnChange is not called for it, so the count
  // stays at 1.
  EXPECT_EQ(field->AsInteger(), 5);
  EXPECT_EQ(changes, 1);
}

TEST(Fields, PersistentFieldsMustMatchTheirDefinition) {
  TMemoryDataSet ds;
  ds.SetName(u"T");
  ds.FieldDefs()->Add(u"S", ftString, 10);
  auto field = std::make_unique<TIntegerField>();
  field->SetFieldName(u"S");
  ds.Fields()->Add(std::move(field));
  try {
    ds.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    // The type after "expecting" is that of the field object, the "actual" one that of the
    // definition.
    EXPECT_EQ(e.Message(), u"T: Type mismatch for field 'S', expecting: Integer actual: String");
  }
  EXPECT_FALSE(ds.Active());
  ds.Fields()->Clear();
  auto text = std::make_unique<TStringField>();
  text->SetFieldName(u"S");
  text->SetSize(4);
  ds.Fields()->Add(std::move(text));
  EXPECT_THROW(ds.Open(), EDatabaseError);  // a shorter string would overflow its buffer
  // The size may be changed while the dataset is closed, and at 10 it matches the definition, so
  // the open succeeds.
  ds.Fields()->Fields(0)->SetSize(10);
  ds.Open();
  EXPECT_TRUE(ds.Active());
  EXPECT_THROW(ds.Fields()->Fields(0)->SetSize(3), EDatabaseError);  // open
}

TEST(Fields, DefaultFieldsAreMadeFromTheDefinitionsAtEveryOpen) {
  TMemoryDataSet ds;
  ds.SetName(u"T");
  ds.FieldDefs()->Add(u"Name", ftString, 10, true);
  ds.FieldDefs()->Add(u"Count", ftInteger);
  ds.FieldDefs()->Add(u"Shape", ftADT);  // a type without a field class
  // Writes each field as name, type and number, with an exclamation mark if it is required. The
  // number is a single digit made from u'0', so this works for up to 9 fields.
  const auto fields = [&] {
    std::u16string list;
    for (const auto& field : *ds.Fields())
      list += field->FieldName() + u":" + FieldTypeName(field->DataType()) + u":" +
              std::u16string(1, static_cast<char16_t>(u'0' + field->FieldNo())) + (field->Required() ? u"! " : u" ");
    return list;
  };
  // The open fails at the third definition: the fields made before it go.
  try {
    ds.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"T: Field 'Shape' is of an unknown type");
  }
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 0);

  // Index 2 is the third definition, Shape; without it the remaining two can be opened.
  ds.FieldDefs()->Delete(2);
  // Opening twice shows that default fields are removed at Close and made afresh, in contrast to
  // persistent fields, and that the second set neither doubles nor differs from the first.
  for (int open = 0; open < 2; ++open) {
    ds.Open();
    EXPECT_EQ(fields(), u"Name:String:1! Count:Integer:2 ");
    EXPECT_EQ(ds.FieldByName(u"name")->Size(), 10);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
  }
  // Definitions changed while closed make other fields at the next open.
  ds.FieldDefs()->Items(0)->SetName(u"Title");
  ds.FieldDefs()->Add(u"When", ftDateTime);
  ds.Open();
  EXPECT_EQ(fields(), u"Title:String:1! Count:Integer:2 When:DateTime:3 ");
}

}  // namespace
