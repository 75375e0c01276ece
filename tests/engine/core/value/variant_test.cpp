/*
 * Exercises a typed value that holds its data in a memory block which it either owns or merely
 * links to. Writes convert to the type the value already has, while casts change the type and
 * convert the data. Assign and SetData decide who owns the block: a linked one must stay
 * untouched, so a write or resize first moves the value to a block of its own. The remaining tests
 * cover null states, string lengths and terminators, dates and platform variants, and expect
 * failures as native error codes.
 */
#include "engine/core/value/variant.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/error/exception.h"
#include "support/raised_error.h"
#include "engine/core/value/block.h"

namespace {

using namespace adl;

using test::CodeOf;

TEST(ADLVariant, WritesKeepTheValuesType) {
  TADLVariant v(bftSignedInt32);
  v.SetAsString("12");
  EXPECT_EQ(v.DataType(), bftSignedInt32);
  EXPECT_EQ(v.AsInteger(), 12);
  EXPECT_EQ(v.AsString(), "12");
  // A fraction is cut off, not rounded: 7.9 is stored as 7 because the value stays an integer.
  v.SetAsDouble(7.9);
  EXPECT_EQ(v.AsInteger(), 7);

  // A value without a type takes the type of its first write, so nothing is lost here.
  TADLVariant unknown;
  unknown.SetAsDouble(1.5);
  EXPECT_EQ(unknown.DataType(), bftDouble);
  EXPECT_EQ(unknown.AsDouble(), 1.5);
}

TEST(ADLVariant, AnEmptyStringWriteMakesANullStringValue) {
  TADLVariant v(bftSignedInt32);
  v.SetAsInteger(5);
  // The empty string is the exception to keeping the type: the integer becomes a null varchar.
  // Reading it as text then gives "", while reading it as a number raises 30016.
  v.SetAsString("");
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.DataType(), bftVarchar);
  EXPECT_EQ(v.AsString(), "");
  EXPECT_EQ(CodeOf([&] { v.AsInteger(); }), 30016);
}

TEST(ADLVariant, AWriteToABlobValueReplacesIt) {
  TADLVariant v;
  char text[] = "memo";
  v.SetData(text, 4, bftClob, true, false);
  // A BLOB type is not kept on a write. The value takes the type of the new data instead of
  // turning 5 into memo text.
  v.SetAsInteger(5);
  EXPECT_EQ(v.DataType(), bftSignedInt32);
  EXPECT_FALSE(v.IsBlob());
  EXPECT_EQ(v.AsInteger(), 5);
}

TEST(ADLVariant, AFailedWriteOrCastLeavesTheValueAlone) {
  TADLVariant v(bftSignedInt32);
  v.SetAsInteger(3);
  // The text is parsed before the stored value is touched, so the old 3 survives the error. Cast
  // below gives the same guarantee for type and data.
  EXPECT_EQ(CodeOf([&] { v.SetAsString("abc"); }), 30051);
  EXPECT_EQ(v.AsInteger(), 3);

  TADLVariant text;
  text.SetAsString("abc");
  EXPECT_EQ(CodeOf([&] { text.Cast(bftSignedInt32); }), 30051);
  EXPECT_EQ(text.DataType(), bftVarchar);
  EXPECT_EQ(text.AsString(), "abc");

  // Unlike Cast, SetDataType goes through with the new type even when the text cannot be
  // converted; the price is the data, which becomes null.
  text.SetDataType(bftSignedInt32);  // the failure is swallowed
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.DataType(), bftSignedInt32);
}

TEST(ADLVariant, WritingANullValueWithAStaleBlockMakesItNotNull) {
  TADLVariant v;
  v.SetAsInteger(1);
  v.SetNull(bftSignedInt32);
  ASSERT_TRUE(v.IsNull());
  // The type and size already fit, so the write has to clear the null state itself and cannot
  // leave that to a new allocation.
  v.SetAsInteger(2);
  EXPECT_FALSE(v.IsNull());
  EXPECT_EQ(v.AsInteger(), 2);
}

TEST(ADLVariant, Casts) {
  TADLVariant v;
  v.SetAsDouble(1.5);
  v.Cast(bftVarchar);
  EXPECT_EQ(v.AsString(), "1.5");
  // Sizes of string types include the terminator: "1.5" takes 3 + 1 = 4 bytes, and the wide form
  // below takes 4 * 2 = 8.
  EXPECT_EQ(v.DataSize(), 4);
  v.Cast(bftChar);
  EXPECT_EQ(v.DataType(), bftChar);
  v.Cast(bftWideVarchar);
  EXPECT_EQ(v.AsWideString(), u"1.5");
  EXPECT_EQ(v.DataSize(), 8);

  uint8_t bytes[] = {1, 2, 3};
  TADLVariant b;
  b.SetData(bytes, 3, bftBytes, true, false);
  // A cast to the type the value already has passes even for bytes, which cannot be converted to
  // text. The refused cast after it leaves type and data in place.
  b.Cast(bftBytes);
  EXPECT_EQ(b.DataSize(), 3);
  EXPECT_EQ(CodeOf([&] { b.Cast(bftVarchar); }), 30052);
  EXPECT_EQ(b.DataType(), bftBytes);

  TADLVariant null(bftSignedInt32);
  null.Cast(bftDate);
  EXPECT_EQ(null.DataType(), bftDate);
  EXPECT_TRUE(null.IsNull());
}

TEST(ADLVariant, AssignCutsStringsToMaxStrLen) {
  TADLVariant source;
  source.SetAsString("abcdef");
  TADLVariant narrow;
  narrow.SetMaxStrLen(3);
  // The false asks for a link, but cutting "abcdef" in the source's own block would damage the
  // source, so a shortened copy is made: three characters and a terminator, 4 bytes.
  narrow.Assign(&source, false);
  EXPECT_EQ(narrow.AsString(), "abc");
  EXPECT_EQ(narrow.DataSize(), 4);
  EXPECT_FALSE(narrow.IsDataLinked());

  TADLVariant wideSource;
  wideSource.SetAsWideString(u"abcdef");
  TADLVariant wide;
  wide.SetMaxStrLen(3);
  wide.Assign(&wideSource, true);
  EXPECT_EQ(wide.AsWideString(), u"abc");
  EXPECT_EQ(wide.DataSize(), 8);

  TADLVariant clobSource;
  char text[] = "abcdef";
  clobSource.SetData(text, 6, bftClob, true, false);
  TADLVariant clob;
  clob.SetMaxStrLen(3);
  clob.Assign(&clobSource, true);
  EXPECT_EQ(clob.DataSize(), 3);
  // The size of a cut CLOB is 3 without a terminator, but two zero bytes must still follow the
  // data in the block.
  EXPECT_EQ(std::memcmp(clob.PData(), "abc\0\0", 5), 0);
}

TEST(ADLVariant, AssignLinksOrCopies) {
  TADLVariant source;
  source.SetAsInteger(42);
  TADLVariant linked, copied;
  // With false the value shares the source's block, so both report the same address and the source
  // has to outlive the link. With true it gets a block of its own.
  linked.Assign(&source, false);
  copied.Assign(&source, true);
  EXPECT_TRUE(linked.IsDataLinked());
  EXPECT_EQ(linked.PData(), source.PData());
  EXPECT_FALSE(copied.IsDataLinked());
  EXPECT_NE(copied.PData(), source.PData());
  EXPECT_EQ(copied.AsInteger(), 42);
  linked.Clear(bftUnknown);  // does not free the source's block
  EXPECT_EQ(source.AsInteger(), 42);

  EXPECT_EQ(CodeOf([&] { copied.Assign(nullptr, true); }), 12442);
  // A null source is reported only after the target has lost its value, so a caller cannot count
  // on the old 42 after this error.
  EXPECT_TRUE(copied.IsNull());
}

// A record buffer owned elsewhere; the value must neither free nor change it.
TEST(ADLVariant, ALinkedBlockIsNeverResizedWrittenOrFreed) {
  // The value is told about the first four bytes. The 0xEE bytes behind them are markers that
  // would change if something wrote past that size.
  uint8_t record[8] = {7, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  {
    TADLVariant v;
    // The last two arguments choose the ownership: true, false copies the data; false, false links
    // to it; false, true takes the block over and frees it later.
    v.SetData(record, 4, bftSignedInt32, false, false);
    EXPECT_TRUE(v.IsDataLinked());
    EXPECT_EQ(v.AsInteger(), 7);
    v.SetAsInteger(9);
    EXPECT_FALSE(v.IsDataLinked());
    EXPECT_EQ(v.AsInteger(), 9);
    EXPECT_EQ(record[0], 7);

    v.SetData(record, 4, bftSignedInt32, false, false);
    // Resizing moves the value to its own block and keeps the two leading bytes, 7 and 0, which
    // read as the small integer 7. The inner scope ends before the last check, so the destructor
    // has run by then.
    v.SetDataSize(2);
    EXPECT_FALSE(v.IsDataLinked());
    EXPECT_NE(v.PData(), static_cast<void*>(record));
    EXPECT_EQ(v.AsSmallint(), 7);
  }
  EXPECT_EQ(record[4], 0xEE);
}

TEST(ADLVariant, HandedOverBlocksAreFreedByTheValue) {
  TADLVariant v;
  ValueBlockPtr block = AllocValueBlock(4);
  rtl::PutLE(block.get(), int32_t(5));
  // The smart pointer must let go here, because the value now frees the block; keeping both owners
  // would free it twice.
  v.SetData(block.release(), 4, bftSignedInt32, false, true);
  EXPECT_FALSE(v.IsDataLinked());
  EXPECT_EQ(v.AsInteger(), 5);
  v.InternalSetBuffer(AllocValueBlock(4).release(), 4);  // the first block goes
  // A block from AllocValueBlock starts zero-filled, so the integer reads 0 until something is
  // written to it.
  EXPECT_EQ(v.AsInteger(), 0);
}

TEST(ADLVariant, BlobDataIsFollowedByTwoZeroBytes) {
  TADLVariant v;
  const char16_t text[] = u"ab";
  v.SetData(const_cast<char16_t*>(text), 4, bftWideClob, true, false);
  // For a wide BLOB the length is the data size in bytes, 4 for two characters. Other wide strings
  // count characters.
  EXPECT_EQ(v.StrLen(), 4);
  EXPECT_EQ(v.AsWideString(), u"ab");
  // Shrinking writes new zero bytes behind the shorter data, over the old 'b'. Growing to 6 must
  // then fill with zeros and not bring the 'b' back: the check spans the 6 data bytes and the 2
  // that follow.
  v.SetDataSize(2);
  EXPECT_EQ(std::memcmp(v.PData(), "a\0\0\0", 4), 0);
  v.SetDataSize(6);
  EXPECT_EQ(std::memcmp(v.PData(), "a\0\0\0\0\0\0\0", 8), 0);
  v.Cast(bftVarchar);
  EXPECT_EQ(v.AsString(), "a");
}

TEST(ADLVariant, StrLenCountsCharacters) {
  TADLVariant v;
  EXPECT_EQ(v.StrLen(), -1);
  v.SetAsWideString(u"ab");
  EXPECT_EQ(v.StrLen(), 2);
  // The value is still a wide string, so "abc" is widened on the way in and counted as three
  // characters, not as bytes.
  v.SetAsString("abc");
  EXPECT_EQ(v.StrLen(), 3);
  TADLVariant number;
  number.SetAsInteger(1);
  EXPECT_EQ(number.StrLen(), -1);
}

// Blocks handed over without a terminator, or shorter than their type, are
// read no further than their size by every reader.
TEST(ADLVariant, ReadersStayInsideTheBlock) {
  char abc[] = {'a', 'b', 'c'};
  TADLVariant text;
  // The size is exactly three, so there is no terminator to stop at and the size has to limit
  // length, hash and comparison.
  text.SetData(abc, 3, bftVarchar, true, false);
  TADLVariant terminated;
  terminated.SetAsString("abc");
  EXPECT_EQ(text.StrLen(), 3);
  EXPECT_EQ(text.GetBinaryHash(), terminated.GetBinaryHash());
  EXPECT_EQ(terminated.Compare(text, false, false, true), cmprEqual);  // a partial key of three characters

  uint8_t ab[] = {'a', 0, 'b', 0};
  TADLVariant wide;
  wide.SetData(ab, 4, bftWideVarchar, true, false);
  EXPECT_EQ(wide.StrLen(), 2);
  EXPECT_EQ(wide.AsWideString(), u"ab");

  // A fixed-width block shorter than its type reads as if zero-filled.
  uint8_t one[] = {1, 0};
  TADLVariant shortInteger;
  shortInteger.SetData(one, 2, bftSignedInt32, true, false);
  TADLVariant integer;
  integer.SetAsInteger(1);
  // Both orders are tested because either operand may be the short one. The two bytes 1, 0
  // extended by zeros give the 32-bit integer 1.
  EXPECT_EQ(shortInteger.Compare(integer, false, false, false), cmprEqual);
  EXPECT_EQ(integer.Compare(shortInteger, false, false, false), cmprEqual);
}

TEST(ADLVariant, WideTextNarrowsOnlyWhenNothingIsLost) {
  TADLVariant v;
  v.SetAsWideString(u"abc");
  // The narrowed type is the fixed character type, not varchar. The Polish text below has letters
  // that narrowing would lose, so it keeps its wide type and content.
  v.ConvertWideStringToAnsiStringIfNotUnicode();
  EXPECT_EQ(v.DataType(), bftChar);
  EXPECT_EQ(v.AsString(), "abc");

  TADLVariant polish;
  polish.SetAsWideString(u"\u0141\u00F3d\u017A");
  polish.ConvertWideStringToAnsiStringIfNotUnicode();
  EXPECT_EQ(polish.DataType(), bftWideVarchar);
  EXPECT_EQ(polish.AsWideString(), u"\u0141\u00F3d\u017A");
}

TEST(ADLVariant, DatesThroughThePlatformDateTime) {
  TADLVariant v;
  // Day 0 of the platform's date-time is stored as 693594, and the time part 0.75 is dropped by
  // the date type.
  v.SetAsTDate(0.75);
  EXPECT_EQ(v.DataType(), bftDate);
  EXPECT_EQ(v.AsADLDate(), 693594);
  TADLVariant dt;
  // In a negative date-time the fraction still counts forward from midnight: -1.5 is day -1 at
  // noon, not day -2. That gives the date 693594 - 1 = 693593 and the time 0.5.
  dt.SetAsTDateTime(-1.5);
  EXPECT_EQ(dt.AsADLDateTime().Date, 693593);
  EXPECT_EQ(dt.AsTDateTime(), -1.5);
  EXPECT_EQ(dt.AsTTime(), 0.5);
}

TEST(ADLVariant, PlatformVariants) {
  TADLVariant v;
  v.SetAsSmallint(-3);
  EXPECT_EQ(v.AsVariant().VarType(), rtl::varSmallint);
  EXPECT_EQ(v.AsVariant().AsInteger(), -3);
  v.SetAsVariant(rtl::Variant(u"17"));
  EXPECT_EQ(v.AsSmallint(), 17);
  v.SetAsVariant(rtl::Variant::Null());
  EXPECT_TRUE(v.IsNull());

  TADLVariant bytes;
  bytes.SetAsVariant(rtl::Variant::FromBytes({1, 2, 3}));
  EXPECT_EQ(bytes.DataType(), bftBytes);
  EXPECT_EQ(bytes.DataSize(), 3);
  EXPECT_EQ(bytes.AsVariant().Bytes(), (std::vector<uint8_t>{1, 2, 3}));
  // What a null value yields depends on its type: Empty for bytes, Null for a CLOB, and error
  // 30016 for an integer.
  EXPECT_TRUE(TADLVariant(bftBytes).AsVariant().IsEmpty());

  TADLVariant dt;
  dt.SetAsTDateTime(2.25);
  EXPECT_EQ(dt.AsVariant().VarType(), rtl::varDate);
  EXPECT_EQ(CodeOf([&] { TADLVariant(bftSignedInt32).AsVariant(); }), 30016);
  EXPECT_TRUE(TADLVariant(bftClob).AsVariant().IsNull());

  try {
    // A default-constructed variant has type 0, which is refused, while an explicit Null is
    // accepted and makes the value null.
    v.SetAsVariant(rtl::Variant());
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.Message(), u"Unsupported Variant Type 0 - Native error: 30113");
  }
  TADLVariant memo;
  char text[] = "m";
  memo.SetData(text, 1, bftClob, true, false);
  // A CLOB that holds data has no variant form and raises 30114, although a null one converts.
  EXPECT_EQ(CodeOf([&] { memo.AsVariant(); }), 30114);
}

}  // namespace
