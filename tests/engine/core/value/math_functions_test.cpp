/*
 * Exercises the numeric functions that replace a value in place: rounding, ceiling and floor,
 * modulo, power, random numbers, and the logarithmic and trigonometric functions. The result type
 * depends on the function: some force an integer, text or extended result, others write back into
 * the receiver's own type. Optional arguments are pointers, where nullptr means no argument, while
 * a value that is itself null is a different case and can raise an error. Failures appear either
 * as runtime exceptions or as engine error codes read through CodeOf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "engine/core/value/variant.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/format_settings.h"
#include "rtl/base/system.h"
#include "support/raised_error.h"
#include "support/typed_values.h"

namespace {

using namespace adl;
using namespace typed_values;

// Values exactly representable as doubles, so that the text shows the rule
// rather than a binary neighbour (a double 2.345 lies below 2.345).
struct DecimalsCase {
  // Round selects RoundData, otherwise TruncateData is called. The two texts differ in the decimal
  // separator.
  long double Value;
  int32_t Decimals;
  bool Round;
  const char* English;
  const char* German;
};

// With a decimals argument, ties round away from zero: 2.375 gives 2.38, -2.375 gives -2.38 and
// 2.5 gives 3. The text is padded to the requested number of places, so -7 with three decimals
// reads -7.000.
const DecimalsCase DecimalsCases[] = {
    {2.375L, 2, true, "2.38", "2,38"},
    {-2.375L, 2, true, "-2.38", "-2,38"},
    {2.345L, 2, true, "2.35", "2,35"},  // the 80-bit value
    {-2.345L, 2, true, "-2.35", "-2,35"},
    {2.5L, 0, true, "3", "3"},
    {1.5L, 0, true, "2", "2"},
    {0.125L, 2, true, "0.13", "0,13"},
    {1.0L, 12, true, "1.000000000000", "1,000000000000"},
    {2.5625L, 2, false, "2.56", "2,56"},
    {-2.5625L, 2, false, "-2.56", "-2,56"},
    {2.5L, 0, false, "2", "2"},
    {-7.0L, 3, false, "-7.000", "-7,000"},
};

TEST(ValueMathFunctions, RoundAndTruncateToDecimalsGiveText) {
  for (const rtl::FormatSettings* settings :
       {&rtl::FormatSettings::English(), &rtl::FormatSettings::German()}) {
    // Must be in force before the value is rounded and read, since the separator in the text
    // depends on it.
    ScopedValueLocale locale(*settings);
    // Compares addresses, so it relies on German() returning the same object on each call.
    const bool german = settings == &rtl::FormatSettings::German();
    for (const DecimalsCase& c : DecimalsCases) {
      Value v = Float(bftExtended, c.Value);
      Value decimals = Int(bftSignedInt32, c.Decimals);
      if (c.Round) {
        v->RoundData(decimals.get());
      } else {
        v->TruncateData(decimals.get());
      }
      EXPECT_EQ(v->DataType(), bftVarchar);
      EXPECT_EQ(v->AsString(), german ? c.German : c.English)
          << static_cast<double>(c.Value) << " to " << c.Decimals;
    }
  }
}

TEST(ValueMathFunctions, RoundAndTruncateWithoutDecimals) {
  // Without a decimals argument, ties go to the even neighbour and the result is a 64-bit integer:
  // 2.5 gives 2 here, but \"3\" when rounded to zero decimals. Truncation drops the fraction
  // towards zero, so -2.7 gives -2.
  const struct {
    long double Value;
    int64_t Rounded;
    int64_t Truncated;
  } cases[] = {{2.5L, 2, 2},     {3.5L, 4, 3},     {-2.5L, -2, -2},
               {-2.7L, -3, -2},  {1e15L + 0.5L, 1000000000000000, 1000000000000000}};
  for (const auto& c : cases) {
    Value rounded = Float(bftDouble, c.Value);
    rounded->RoundData(nullptr);
    EXPECT_EQ(rounded->DataType(), bftSignedInt64);
    EXPECT_EQ(rounded->AsInt64(), c.Rounded);
    Value truncated = Float(bftDouble, c.Value);
    truncated->TruncateData(nullptr);
    EXPECT_EQ(truncated->AsInt64(), c.Truncated);
  }
  // 1e19 is above the largest signed 64-bit integer, about 9.22e18.
  EXPECT_THROW(Float(bftExtended, 1e19L)->RoundData(nullptr), rtl::EInvalidOp);
}

TEST(ValueMathFunctions, RoundingLimitsAndNulls) {
  // Ten decimals fail for a double, although the table above gives twelve to an extended value.
  Value ten = Int(bftSignedInt32, 10);
  EXPECT_THROW(Float(bftDouble, 1.5L)->RoundData(ten.get()), rtl::EIntOverflow);
  EXPECT_THROW(Float(bftDouble, 1.5L)->TruncateData(ten.get()), rtl::EIntOverflow);
  Value negative = Int(bftSignedInt32, -1);
  EXPECT_THROW(Float(bftDouble, 1.5L)->RoundData(negative.get()), rtl::ERangeError);
  // 2^40 does not fit a 32-bit count and is refused like a negative one.
  Value wide = Int(bftSignedInt64, int64_t(1) << 40);
  EXPECT_THROW(Float(bftDouble, 1.5L)->RoundData(wide.get()), rtl::ERangeError);

  const Value two = Int(bftSignedInt32, 2);
  const TADLVariant* withAndWithout[] = {nullptr, two.get()};
  for (bool round : {true, false}) {
    for (const TADLVariant* decimals : withAndWithout) {
      // A null stays null but still takes the type a real result would have: text with decimals, a
      // 64-bit integer without.
      Value null = Null(bftDouble);
      if (round) {
        null->RoundData(decimals);
      } else {
        null->TruncateData(decimals);
      }
      EXPECT_TRUE(null->IsNull());
      EXPECT_EQ(null->DataType(), decimals ? bftVarchar : bftSignedInt64);
    }
  }
}

TEST(ValueMathFunctions, CeilingAndFloor) {
  Value up = Float(bftDouble, -1.5L);
  up->CeilingData();
  EXPECT_EQ(up->DataType(), bftSignedInt32);
  EXPECT_EQ(up->AsInteger(), -1);
  Value down = Float(bftCurrency, -1.5L);
  down->FloorData();
  EXPECT_EQ(down->AsInteger(), -2);
  Value whole = Int(bftSignedInt64, 5);
  whole->FloorData();
  EXPECT_EQ(whole->DataType(), bftSignedInt32);
  EXPECT_EQ(whole->AsInteger(), 5);
  // Text is not converted, even when it reads as a number; the value becomes null and keeps its
  // text type.
  Value text = Text("1.5");
  text->CeilingData();
  EXPECT_TRUE(text->IsNull());
  EXPECT_EQ(text->DataType(), bftVarchar);
  // The result is a 32-bit integer, which cannot hold 3000000000.
  EXPECT_THROW(Float(bftDouble, 3e9L)->CeilingData(), rtl::ERangeError);
}

TEST(ValueMathFunctions, ModAndPower) {
  // The remainder takes the sign of the dividend: -7 = -2 * 3 - 1, so the result is -1 and not 2.
  Value mod = Int(bftSignedInt32, -7);
  Value three = Int(bftSignedInt8, 3);
  mod->ModData(*three);
  EXPECT_EQ(mod->DataType(), bftSignedInt64);
  EXPECT_EQ(mod->AsInt64(), -1);
  EXPECT_EQ(three->DataType(), bftSignedInt64);  // cast in place
  // INT64_MIN / -1 does not fit 64 bits, and evaluating the remainder directly is undefined in
  // C++. The expected answer is 0.
  Value smallest = Int(bftSignedInt64, INT64_MIN);
  Value minusOne = Int(bftSignedInt64, -1);
  smallest->ModData(*minusOne);
  EXPECT_EQ(smallest->AsInt64(), 0);
  Value zero = Int(bftSignedInt32, 0);
  EXPECT_THROW(Int(bftSignedInt32, 1)->ModData(*zero), rtl::EDivByZero);
  // A null divisor raises an error instead of giving a null result, whereas a text receiver
  // quietly becomes null.
  Value nullDivisor = Null(bftSignedInt32);
  EXPECT_EQ(test::CodeOf([&] { Int(bftSignedInt32, 1)->ModData(*nullDivisor); }), 30016);
  Value text = Text("7");
  text->ModData(*three);
  EXPECT_TRUE(text->IsNull());

  // Integer base and exponent give a 64-bit integer, 2^10 = 1024. A fractional exponent switches
  // the result to extended.
  Value power = Int(bftSignedInt16, 2);
  Value ten = Int(bftSignedInt32, 10);
  power->PowerData(*ten);
  EXPECT_EQ(power->DataType(), bftSignedInt64);
  EXPECT_EQ(power->AsInt64(), 1024);
  Value half = Float(bftDouble, 0.5L);
  Value root = Int(bftSignedInt32, 2);
  root->PowerData(*half);
  EXPECT_EQ(root->DataType(), bftExtended);
  EXPECT_NEAR(static_cast<double>(root->AsExtended()), std::sqrt(2.0), 1e-15);
  // Zero to the power -1 is a division by zero, and the square root of -8 has no real result.
  Value minusOneExp = Int(bftSignedInt32, -1);
  EXPECT_THROW(Int(bftSignedInt32, 0)->PowerData(*minusOneExp), rtl::EZeroDivide);
  EXPECT_THROW(Float(bftDouble, -8)->PowerData(*half), rtl::EInvalidOp);
  // 10^400 is within the 80-bit floating-point range but far beyond a 64-bit integer, so storing
  // the result fails.
  Value big = Int(bftSignedInt32, 400);
  EXPECT_THROW(Int(bftSignedInt32, 10)->PowerData(*big), rtl::EInvalidOp);
  Value nullExponent = Null(bftDouble);
  EXPECT_EQ(test::CodeOf([&] { Float(bftDouble, 2)->PowerData(*nullExponent); }), 30016);
}

TEST(ValueMathFunctions, RandomNumbers) {
  // A fixed seed keeps the drawn numbers the same from run to run.
  rtl::RandSeed(42);
  Value bound = Float(bftDouble, 10.0L);
  for (int i = 0; i < 100; ++i) {
    // The receiver's former type does not matter; the result replaces it. The upper bound itself
    // is excluded.
    Value v = Null(bftVarchar);
    v->RandomData(bound.get());
    EXPECT_EQ(v->DataType(), bftSignedInt32);
    EXPECT_GE(v->AsInteger(), 0);
    EXPECT_LT(v->AsInteger(), 10);
  }
  // The bound was passed as a double and has been cast to a 32-bit integer in place.
  EXPECT_EQ(bound->DataType(), bftSignedInt32);
  Value fraction = Int(bftSignedInt32, 5);
  fraction->RandomData(nullptr);
  EXPECT_EQ(fraction->DataType(), bftExtended);
  EXPECT_GE(fraction->AsExtended(), 0);
  EXPECT_LT(fraction->AsExtended(), 1);
  // A bound that is present but null is an error, unlike nullptr above, which asks for a fraction
  // from 0 up to but not including 1.
  Value nullBound = Null(bftSignedInt32);
  EXPECT_EQ(test::CodeOf([&] { Null(bftUnknown)->RandomData(nullBound.get()); }), 30016);
}

TEST(ValueMathFunctions, FunctionsKeepTheValuesType) {
  using Function = void (TADLVariant::*)();
  constexpr long double Pi = std::numbers::pi_v<long double>;
  struct Case {
    // Expected is the result after conversion back to Type, so integer cases hold rounded numbers:
    // the square root of 10 is 3.16 and is stored as 3.
    Function F;
    TADLBaseFieldType Type;
    long double Argument;
    long double Expected;
  };
  const Case cases[] = {
      {&TADLVariant::ExpData, bftSignedInt32, 1, 3},  // 2.718... rounded
      {&TADLVariant::CosData, bftSignedInt8, 0, 1},
      {&TADLVariant::SqrtData, bftDouble, 16, 4},
      {&TADLVariant::SqrtData, bftSignedInt64, 10, 3},
      {&TADLVariant::Log10Data, bftExtended, 1000, 3},
      {&TADLVariant::DegreesData, bftExtended, Pi, 180},
      {&TADLVariant::RadiansData, bftExtended, 180, Pi},
      {&TADLVariant::AtanData, bftCurrency, 1e300L, static_cast<double>(Pi / 2)},
      {&TADLVariant::TanData, bftSingle, 0, 0},
      {&TADLVariant::SinData, bftUnsignedInt16, 0, 0},
      {&TADLVariant::AcosData, bftExtended, 1, 0},
      {&TADLVariant::AsinData, bftExtended, 0, 0},
      {&TADLVariant::CotData, bftExtended, Pi / 4, 1},
  };
  for (const Case& c : cases) {
    Value v = Float(c.Type, c.Argument);
    (v.get()->*c.F)();
    EXPECT_EQ(v->DataType(), c.Type);
    // Compared with a tolerance because results such as the cotangent of Pi / 4 need not be exact
    // in binary.
    EXPECT_NEAR(static_cast<double>(v->AsExtended()), static_cast<double>(c.Expected), 1e-12)
        << static_cast<double>(c.Argument);
  }

  Value log = Float(bftDouble, 8);
  // The argument is the base, so log2(8) = 3; passing nullptr below selects the natural logarithm.
  Value two = Int(bftSignedInt32, 2);
  log->LogData(two.get());
  EXPECT_NEAR(log->AsDouble(), 3, 1e-15);
  Value ln = Float(bftDouble, 1);
  ln->LogData(nullptr);
  EXPECT_EQ(ln->AsDouble(), 0);
  // The receiver is y and the argument is x. Swapped, the result would be -pi / 4 instead of 3 *
  // pi / 4.
  Value angle = Float(bftDouble, 1);
  angle->Atan2Data(*Float(bftDouble, -1));  // the point (-1, 1)
  EXPECT_NEAR(angle->AsDouble(), 3 * std::numbers::pi / 4, 1e-15);
  Value pi = Null(bftUnknown);
  pi->PiData();
  EXPECT_EQ(pi->DataType(), bftExtended);
  EXPECT_EQ(pi->AsExtended(), Pi);
  Value null = Null(bftDouble);
  // A null receiver passes through without an error.
  null->ExpData();
  EXPECT_TRUE(null->IsNull());
}

TEST(ValueMathFunctions, FunctionFailures) {
  EXPECT_THROW(Float(bftDouble, -1)->SqrtData(), rtl::EInvalidOp);
  EXPECT_THROW(Float(bftDouble, 0)->LogData(nullptr), rtl::EZeroDivide);
  EXPECT_THROW(Float(bftDouble, 0)->CotData(), rtl::EZeroDivide);
  // e^1000000 exceeds even the 80-bit range, so the calculation itself overflows.
  EXPECT_THROW(Float(bftExtended, 1e6L)->ExpData(), rtl::EOverflow);
  // Here the calculation succeeds and storing fails: e^10 is about 22026, too large for 8 bits,
  // and e^100 is too large for 64. The two integer widths raise different exceptions.
  EXPECT_THROW(Int(bftSignedInt8, 10)->ExpData(), rtl::ERangeError);
  EXPECT_THROW(Int(bftSignedInt64, 100)->ExpData(), rtl::EInvalidOp);
  // A double result too large for the double fails in the conversion.
  EXPECT_EQ(test::CodeOf([] { Float(bftDouble, 1000)->ExpData(); }), 30051);
  // Text is read as a number first, then refused for its type.
  EXPECT_EQ(test::CodeOf([] { Text("0.5")->SinData(); }), 12492);
  // \"x\" fails the conversion to a number before its type is looked at, hence the conversion
  // error and not the sine's own code.
  EXPECT_EQ(test::CodeOf([] { Text("x")->SinData(); }), 30051);
  // The code for a refused type differs by function: 12488 here, 12489 for the logarithm, 12503
  // for Atan2Data and 12513 for DegreesData.
  EXPECT_EQ(test::CodeOf([] { Int(bftDate, 5)->ExpData(); }), 12488);
  EXPECT_EQ(test::CodeOf([] { Text("2")->LogData(nullptr); }), 12489);
  EXPECT_EQ(test::CodeOf([] { Text("2")->Atan2Data(*Float(bftDouble, 1)); }), 12503);
  EXPECT_EQ(test::CodeOf([] { Text("1")->DegreesData(); }), 12513);
}

}  // namespace
