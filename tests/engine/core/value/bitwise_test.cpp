/*
 * Checks the bitwise and hex operations that rewrite a variant in place: the left operand receives
 * the result and, where a bitwise operation succeeds, keeps its own type. Tables pair operands
 * with expected results, and further checks cover results that no longer fit, operand types an
 * operation refuses, and nulls. Hex output differs in that a successful call turns the value into
 * bftWideChar text.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/value/variant.h"
#include "rtl/base/exceptions.h"
#include "support/raised_error.h"
#include "support/typed_values.h"

namespace {

using namespace adl;
using namespace typed_values;

using Operator = void (TADLVariant::*)(const TADLVariant&);

TEST(ValueBitwise, IntegersInTheirWidth) {
  struct Case {
    TADLBaseFieldType Type;
    int64_t Left;
    Operator Op;
    int64_t Right;
    int64_t Expected;
  };
  // Right shifts fill with zeros even for signed types: -8 is 0xFFFFFFF8 in 32 bits, and one step
  // gives 0x7FFFFFFC.
  const Case cases[] = {
      {bftSignedInt32, 12, &TADLVariant::AndData, 10, 8},
      {bftSignedInt32, 12, &TADLVariant::OrData, 10, 14},
      {bftSignedInt32, 12, &TADLVariant::XorData, 10, 6},
      {bftUnsignedInt8, 0xF0, &TADLVariant::XorData, 0xFF, 0x0F},
      {bftSignedInt64, -1, &TADLVariant::AndData, INT64_MAX, INT64_MAX},
      {bftSignedInt32, 1, &TADLVariant::ShlData, 33, 2},  // count modulo 32
      {bftSignedInt32, -8, &TADLVariant::ShrData, 1, 0x7FFFFFFC},
      {bftUnsignedInt32, 0x80000000, &TADLVariant::ShlData, 1, 0},
      {bftSignedInt64, 1, &TADLVariant::ShlData, 63, INT64_MIN},
      {bftSignedInt64, -2, &TADLVariant::ShrData, 64, -2},  // count modulo 64
      {bftSignedInt8, -1, &TADLVariant::ShlData, 1, -2},
      {bftUnsignedInt16, 0x4000, &TADLVariant::ShlData, 1, 0x8000},
  };
  for (const Case& c : cases) {
    Value v = Int(c.Type, c.Left);
    (v.get()->*c.Op)(*Int(c.Type, c.Right));
    EXPECT_EQ(v->DataType(), c.Type);
    EXPECT_EQ(v->AsInt64(), c.Expected) << c.Left << " and " << c.Right;
  }
  // Narrow shifts are computed in 32 bits and must fit again.
  EXPECT_THROW(Int(bftSignedInt8, -1)->ShrData(*Int(bftSignedInt8, 1)), rtl::ERangeError);
  // 64 shifted once is 128, above the 127 a signed byte holds, whereas -1 in the table becomes -2
  // and still fits.
  EXPECT_THROW(Int(bftSignedInt8, 64)->ShlData(*Int(bftSignedInt8, 1)), rtl::ERangeError);
  EXPECT_THROW(Int(bftUnsignedInt16, 0x8000)->ShlData(*Int(bftUnsignedInt16, 1)),
               rtl::ERangeError);
}

TEST(ValueBitwise, NotAndLogicalOperands) {
  // The complement stays within the operand's width and is then read by its sign: a zero byte
  // gives -1 when signed but 255 when unsigned.
  const struct {
    TADLBaseFieldType Type;
    int64_t Value;
    int64_t Expected;
  } cases[] = {{bftSignedInt8, 0, -1}, {bftUnsignedInt8, 0, 255}, {bftUnsignedInt32, 1, 0xFFFFFFFE},
               {bftSignedInt64, INT64_MIN, INT64_MAX}};
  for (const auto& c : cases) {
    Value v = Int(c.Type, c.Value);
    v->NotData();
    EXPECT_EQ(v->AsInt64(), c.Expected);
  }
  Value flag = Logical(true);
  flag->NotData();
  EXPECT_FALSE(flag->AsBoolean());
  Value both = Logical(true);
  both->AndData(*Logical(false));
  EXPECT_FALSE(both->AsBoolean());
  Value either = Logical(true);
  either->XorData(*Logical(true));
  EXPECT_FALSE(either->AsBoolean());

  // The code tells which operation refused its operands. Logicals, accepted by And, Xor and Not
  // above, are refused by both shifts.
  EXPECT_EQ(test::CodeOf([] { Float(bftDouble, 1)->AndData(*Int(bftSignedInt32, 1)); }), 11645);
  EXPECT_EQ(test::CodeOf([] { Float(bftDouble, 1)->OrData(*Int(bftSignedInt32, 1)); }), 11646);
  EXPECT_EQ(test::CodeOf([] { Float(bftDouble, 1)->NotData(); }), 11647);
  EXPECT_EQ(test::CodeOf([] { Logical(true)->ShlData(*Logical(true)); }), 11648);
  EXPECT_EQ(test::CodeOf([] { Logical(true)->ShrData(*Logical(true)); }), 11649);
  EXPECT_EQ(test::CodeOf([] { Float(bftDouble, 1)->XorData(*Int(bftSignedInt32, 1)); }), 11650);
}

TEST(ValueBitwise, NullOperands) {
  Value v = Int(bftSignedInt32, 5);
  v->AndData(*Null(bftSignedInt32));
  EXPECT_TRUE(v->IsNull());
  EXPECT_EQ(v->DataType(), bftSignedInt32);
  // A null left operand stays null in its own 16-bit type; the 32-bit count does not widen it.
  Value null = Null(bftSignedInt16);
  null->ShlData(*Int(bftSignedInt32, 1));
  EXPECT_TRUE(null->IsNull());
  EXPECT_EQ(null->DataType(), bftSignedInt16);
}

TEST(ValueBitwise, Hex) {
  struct Case {
    Value Source;
    TADLHexStringFormat Format;
    std::u16string Expected;
  };
  // Digits follow the stored bytes for text, so wide "A" gives 4100 with the low byte first, while
  // integers print the high digits first. A negative signed byte is widened to 32 bits and takes
  // eight digits.
  Case cases[] = {
      {Int(bftSignedInt16, 255), ahexfZeroX, u"0x00ff"},
      {Text("AB"), ahexfDollar, u"$4142"},
      {Wide(u"A"), ahexfDefault, u"4100"},
      {Int(bftSignedInt8, -1), ahexfDefault, u"FFFFFFFF"},
      {Int(bftUnsignedInt8, 5), ahexfDefault, u"05"},
      {Int(bftSignedInt64, -1), ahexfDollar, u"$FFFFFFFFFFFFFFFF"},
      {Blob(bftClob, "Hi", 2), ahexfDefault, u"4869"},
      // A BLOB by its size: the zero bytes behind an odd-sized wide CLOB
      // end no wide text.
      {Blob(bftWideClob, "ABC", 3), ahexfDefault, u"414243"},
  };
  for (Case& c : cases) {
    c.Source->HexData(c.Format);
    EXPECT_EQ(c.Source->DataType(), bftWideChar);
    EXPECT_EQ(c.Source->AsWideString(), c.Expected);
  }
  // A float has no hex form and becomes a null bftChar, while a value that was already null keeps
  // its type.
  Value real = Float(bftDouble, 1.5L);
  real->HexData(ahexfDefault);
  EXPECT_TRUE(real->IsNull());
  EXPECT_EQ(real->DataType(), bftChar);
  Value null = Null(bftSignedInt32);
  null->HexData(ahexfDollar);
  EXPECT_TRUE(null->IsNull());
  EXPECT_EQ(null->DataType(), bftSignedInt32);
}

}  // namespace
