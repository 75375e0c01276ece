#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/value/variant.h"
#include "rtl/base/exceptions.h"
#include "support/raised_error.h"
#include "support/typed_values.h"

namespace {

using namespace adl;
using namespace typed_values;

using Operator = void (TADLVariant::*)(const TADLVariant&);

struct NamedOperator {
  const char* Name;
  Operator Op;
};

constexpr NamedOperator Operators[] = {{"Add", &TADLVariant::Add},
                                       {"Sub", &TADLVariant::Sub},
                                       {"Mul", &TADLVariant::Mul},
                                       {"Division", &TADLVariant::Division}};

TEST(ValueArithmetic, NullOnEitherSideGivesNull) {
  for (const NamedOperator& op : Operators) {
    for (TADLBaseFieldType type : {bftSignedInt32, bftDouble, bftDate, bftDateTime}) {
      SCOPED_TRACE(op.Name);
      Value left = Null(type);
      (left.get()->*op.Op)(*Int(bftSignedInt32, 5));
      EXPECT_TRUE(left->IsNull()) << "NULL op 5, type " << int(type);

      Value right = Int(type, 5);
      (right.get()->*op.Op)(*Null(type));
      EXPECT_TRUE(right->IsNull()) << "5 op NULL, type " << int(type);
    }
  }
}

TEST(ValueArithmetic, TotalsStartFromTheFirstValue) {
  Value total = Null(bftUnknown);
  Value five = Int(bftSignedInt64, 5);
  total->AddToTotal(*five);
  EXPECT_EQ(total->DataType(), bftSignedInt64);
  EXPECT_FALSE(total->IsDataLinked());  // a copy, not the operand's block
  five->SetAsInt64(100);
  total->AddToTotal(*Int(bftSignedInt32, 3));
  EXPECT_EQ(total->AsInt64(), 8);
}

TEST(ValueArithmetic, ConcatenationReadsNullAsEmptyTextInBothOrders) {
  Value text = Text("ab");
  text->Add(*Null(bftSignedInt32));
  EXPECT_EQ(text->AsString(), "ab");

  Value null = Null(bftVarchar);
  null->Add(*Text("ab"));
  EXPECT_EQ(null->AsString(), "ab");

  // The text is stored in the left operand's type.
  Value one = Int(bftSignedInt32, 1);
  one->Add(*Text("2"));
  EXPECT_EQ(one->DataType(), bftSignedInt32);
  EXPECT_EQ(one->AsInteger(), 12);

  Value two = Text("2");
  two->Add(*Int(bftSignedInt32, 1));
  EXPECT_EQ(two->AsString(), "21");

  Value narrow = Text("a");
  narrow->Add(*Wide(u"\u00e9\u4e2d"));
  EXPECT_EQ(narrow->DataType(), bftVarchar);
  EXPECT_EQ(narrow->AsString(), "a\xe9?");
  Value wide = Wide(u"\u4e2d");
  wide->Add(*Text("b"));
  EXPECT_EQ(wide->AsWideString(), u"\u4e2db");
}

TEST(ValueArithmetic, IntegerWidths) {
  struct Case {
    TADLBaseFieldType LeftType;
    int64_t Left;
    Operator Op;
    TADLBaseFieldType RightType;
    int64_t Right;
    int64_t Expected;  // read as a 64-bit integer
  };
  const Case cases[] = {
      {bftSignedInt32, INT32_MAX, &TADLVariant::Add, bftSignedInt32, 1, INT32_MIN},
      {bftSignedInt32, INT32_MIN, &TADLVariant::Mul, bftSignedInt32, -1, INT32_MIN},
      {bftSignedInt64, INT64_MAX, &TADLVariant::Add, bftSignedInt64, 1, INT64_MIN},
      {bftSignedInt64, INT64_MIN, &TADLVariant::Sub, bftSignedInt64, 1, INT64_MAX},
      {bftUnsignedInt32, 0, &TADLVariant::Sub, bftUnsignedInt32, 1, UINT32_MAX},
      {bftUnsignedInt32, 4000000000, &TADLVariant::Division, bftUnsignedInt32, 2, 2000000000},
      {bftSignedInt8, 100, &TADLVariant::Add, bftSignedInt8, 27, 127},
      {bftSignedInt32, 7, &TADLVariant::Division, bftSignedInt32, 2, 3},
      {bftSignedInt32, -7, &TADLVariant::Division, bftSignedInt32, 2, -3},
      {bftSignedInt16, -7, &TADLVariant::Division, bftSignedInt16, 2, -3},
      {bftDate, 738000, &TADLVariant::Add, bftSignedInt32, 2, 738002},
      {bftTime, 1000, &TADLVariant::Sub, bftTime, 400, 600},
  };
  for (const Case& c : cases) {
    Value v = Int(c.LeftType, c.Left);
    (v.get()->*c.Op)(*Int(c.RightType, c.Right));
    EXPECT_EQ(v->DataType(), c.LeftType);
    EXPECT_EQ(v->AsInt64(), c.Expected) << c.Left << " and " << c.Right;
  }
}

// Every pair of integer types under the four operators, at the edges of
// their ranges: integers whose common type is the left one's are computed
// without conversion, the others through the common type, and both must
// give what the platform gave: the common type, narrow results checked,
// 32- and 64-bit ones wrapped, division by zero and the one overflowing
// quotient raised.
TEST(ValueArithmetic, IntegerTypePairsAtTheirEdges) {
  const TADLBaseFieldType types[] = {bftSignedInt8,   bftSignedInt16,   bftSignedInt32,
                                     bftSignedInt64,  bftUnsignedInt8,  bftUnsignedInt16,
                                     bftUnsignedInt32};
  const auto range = [](TADLBaseFieldType t) -> std::pair<int64_t, int64_t> {
    switch (t) {
      case bftSignedInt8: return {INT8_MIN, INT8_MAX};
      case bftSignedInt16: return {INT16_MIN, INT16_MAX};
      case bftSignedInt32: return {INT32_MIN, INT32_MAX};
      case bftUnsignedInt8: return {0, UINT8_MAX};
      case bftUnsignedInt16: return {0, UINT16_MAX};
      case bftUnsignedInt32: return {0, UINT32_MAX};
      default: return {INT64_MIN, INT64_MAX};
    }
  };
  const auto edges = [&](TADLBaseFieldType t) {
    const auto [low, high] = range(t);
    std::vector<int64_t> values = {low, low + 1, high - 1, high};
    for (int64_t v : {-2, -1, 0, 1, 2})
      if (v >= low && v <= high) values.push_back(v);
    return values;
  };
  // The platform's result of a op b in `common`, or nullopt where it raised.
  const auto expected = [&](TADLBaseFieldType common, int op, int64_t a,
                            int64_t b) -> std::optional<int64_t> {
    const __int128 x = a, y = b;
    __int128 exact = 0;
    switch (op) {
      case 0: exact = x + y; break;
      case 1: exact = x - y; break;
      case 2: exact = x * y; break;
      default:
        if (b == 0) return std::nullopt;
        exact = x / y;
    }
    const auto [low, high] = range(common);
    switch (common) {
      case bftSignedInt32:
        if (op == 3 && a == low && b == -1) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(exact));
      case bftUnsignedInt32: return static_cast<uint32_t>(exact);
      case bftSignedInt64:
        if (op == 3 && a == low && b == -1) return std::nullopt;
        return static_cast<int64_t>(static_cast<uint64_t>(exact));
      default:
        if (exact < low || exact > high) return std::nullopt;
        return static_cast<int64_t>(exact);
    }
  };

  int checked = 0;
  for (TADLBaseFieldType leftType : types) {
    for (TADLBaseFieldType rightType : types) {
      const TADLBaseFieldType common = GetCompatibleBaseFieldType(leftType, rightType);
      const auto [low, high] = range(common);
      for (int64_t a : edges(leftType)) {
        for (int64_t b : edges(rightType)) {
          if (a < low || a > high || b < low || b > high) continue;  // converted first
          for (int op = 0; op < 4; ++op) {
            Value v = Int(leftType, a);
            const std::optional<int64_t> want = expected(common, op, a, b);
            bool raised = false;
            try {
              (v.get()->*Operators[op].Op)(*Int(rightType, b));
            } catch (const rtl::Exception&) {
              raised = true;
            }
            SCOPED_TRACE(testing::Message() << Operators[op].Name << " " << int(leftType) << ":"
                                            << a << " " << int(rightType) << ":" << b);
            ASSERT_EQ(raised, !want.has_value());
            if (raised) continue;
            ASSERT_EQ(v->DataType(), common);
            ASSERT_EQ(v->AsInt64(), *want);
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 3000);
}

TEST(ValueArithmetic, NarrowIntegersLeavingTheirTypeRaiseRangeErrors) {
  EXPECT_THROW(Int(bftSignedInt8, 100)->Add(*Int(bftSignedInt8, 100)), rtl::ERangeError);
  EXPECT_THROW(Int(bftUnsignedInt8, 0)->Sub(*Int(bftUnsignedInt8, 1)), rtl::ERangeError);
  EXPECT_THROW(Int(bftUnsignedInt16, 65535)->Mul(*Int(bftUnsignedInt16, 65535)),
               rtl::ERangeError);
  // The common type of the two is bftUnsignedInt16: -1 becomes 65535.
  Value mixed = Int(bftSignedInt8, -1);
  EXPECT_THROW(mixed->Add(*Int(bftUnsignedInt16, 1)), rtl::ERangeError);
  EXPECT_EQ(mixed->DataType(), bftUnsignedInt16);  // the cast stays done
  EXPECT_EQ(mixed->AsInteger(), 65535);
}

TEST(ValueArithmetic, DivisionFailuresAreReportedAs30128) {
  struct Case {
    Value Left;
    Value Right;
    std::u16string Message;
  };
  Case cases[] = {
      {Int(bftSignedInt32, 1), Int(bftSignedInt32, 0), u"Division error: Division by zero"},
      {Int(bftSignedInt64, 1), Int(bftSignedInt64, 0), u"Division error: Division by zero"},
      {Float(bftDouble, 1), Float(bftDouble, 0),
       u"Division error: Floating point division by zero"},
      {Float(bftExtended, 0), Float(bftExtended, 0),
       u"Division error: Invalid floating point operation"},
      {Int(bftSignedInt32, INT32_MIN), Int(bftSignedInt32, -1),
       u"Division error: Integer overflow"},
      {Int(bftSignedInt64, INT64_MIN), Int(bftSignedInt64, -1),
       u"Division error: Integer overflow"},
      {Int(bftSignedInt8, -128), Int(bftSignedInt8, -1), u"Division error: Range check error"},
      {DateTime(738000, 0), DateTime(0, 0), u"Division error: Division by zero"},
  };
  for (Case& c : cases) {
    const EADLException e = test::RaisedBy([&] { c.Left->Division(*c.Right); });
    EXPECT_EQ(e.NativeError(), 30128);
    EXPECT_EQ(e.Message(), c.Message + u" - Native error: 30128");
  }
}

TEST(ValueArithmetic, NonNumericOperandsFailWithTheOperatorsCode) {
  EXPECT_EQ(test::CodeOf([] { Text("ab")->Sub(*Text("a")); }), 30125);
  EXPECT_EQ(test::CodeOf([] { Text("ab")->Mul(*Int(bftSignedInt32, 2)); }), 30126);
  EXPECT_EQ(test::CodeOf([] { Text("ab")->Division(*Int(bftSignedInt32, 2)); }), 30127);
  // No common type: the cast fails, naming "Unknown".
  EXPECT_EQ(test::CodeOf([] { Int(bftDate, 1)->Add(*Logical(true)); }), 30052);
}

TEST(ValueArithmetic, FloatsInTheirOwnPrecision) {
  Value single = Float(bftSingle, 0.1L);
  single->Add(*Float(bftSingle, 0.2L));
  EXPECT_EQ(single->AsSingle(), 0.1f + 0.2f);

  Value money = Float(bftCurrency, 2.5L);
  money->Mul(*Int(bftCurrency, 4));
  EXPECT_EQ(money->AsCurrency(), 10.0);

  EXPECT_THROW(Float(bftDouble, 1e308L)->Mul(*Float(bftDouble, 10)), rtl::EOverflow);
  EXPECT_THROW(Float(bftSingle, 3e38L)->Add(*Float(bftSingle, 3e38L)), rtl::EOverflow);
}

TEST(ValueArithmetic, LogicalOperatorsAllOr) {
  for (const NamedOperator& op : Operators) {
    Value t = Logical(true);
    (t.get()->*op.Op)(*Logical(false));
    EXPECT_TRUE(t->AsBoolean()) << op.Name;
    Value f = Logical(false);
    (f.get()->*op.Op)(*Logical(false));
    EXPECT_FALSE(f->AsBoolean()) << op.Name;
  }
}

TEST(ValueArithmetic, DateTimesKeepTheTimeWithinTheDay) {
  constexpr int32_t Hour = 3600000;
  Value late = DateTime(738000, 23 * Hour);
  late->Add(*DateTime(1, 2 * Hour));
  EXPECT_EQ(late->AsADLDateTime().Date, 738002);
  EXPECT_EQ(late->AsADLDateTime().Time, 1 * Hour);

  Value early = DateTime(738000, 1 * Hour);
  early->Sub(*DateTime(0, 2 * Hour));
  EXPECT_EQ(early->AsADLDateTime().Date, 737999);
  EXPECT_EQ(early->AsADLDateTime().Time, 23 * Hour);

  // One millisecond before midnight is a time, never the "no time" marker.
  Value edge = DateTime(738000, 0);
  edge->Sub(*DateTime(0, 1));
  EXPECT_EQ(edge->AsADLDateTime().Date, 737999);
  EXPECT_EQ(edge->AsADLDateTime().Time, 86399999);

  // A date-time without a time stays without one; an integer counts days.
  Value dateOnly = DateTime(738000, ADLNullTime);
  dateOnly->Add(*Int(bftSignedInt32, 3));
  EXPECT_EQ(dateOnly->AsADLDateTime().Date, 738003);
  EXPECT_EQ(dateOnly->AsADLDateTime().Time, ADLNullTime);

  // A date plus a time of day is that day at that time.
  Value day = Int(bftDate, 738000);
  day->Add(*Int(bftTime, 6 * Hour));
  EXPECT_EQ(day->DataType(), bftDateTime);
  EXPECT_EQ(day->AsADLDateTime().Date, 738000);
  EXPECT_EQ(day->AsADLDateTime().Time, 6 * Hour);
}

TEST(ValueArithmetic, InvertValue) {
  struct Case {
    TADLBaseFieldType Type;
    int64_t Value;
    int64_t Expected;
  };
  const Case cases[] = {
      {bftSignedInt8, 5, -5},         {bftSignedInt64, INT64_MAX, -INT64_MAX},
      {bftUnsignedInt8, 5, 251},      {bftUnsignedInt8, 128, 128},
      {bftUnsignedInt16, 1, 65535},   {bftUnsignedInt32, 2147483648, 2147483648},
      {bftTime, 3600000, 82800000},   {bftTime, 0, 0},
      {bftDate, 738000, -738000},
  };
  for (const Case& c : cases) {
    Value v = Int(c.Type, c.Value);
    v->InvertValue();
    EXPECT_EQ(v->DataType(), c.Type);
    EXPECT_EQ(v->AsInt64(), c.Expected) << c.Value;
  }
  EXPECT_THROW(Int(bftSignedInt8, -128)->InvertValue(), rtl::ERangeError);
  EXPECT_THROW(Int(bftSignedInt32, INT32_MIN)->InvertValue(), rtl::EIntOverflow);
  EXPECT_THROW(Int(bftSignedInt64, INT64_MIN)->InvertValue(), rtl::EIntOverflow);
  EXPECT_THROW(Int(bftUnsignedInt8, 129)->InvertValue(), rtl::ERangeError);
  EXPECT_THROW(Int(bftUnsignedInt32, 2147483649)->InvertValue(), rtl::ERangeError);

  Value flag = Logical(true);
  flag->InvertValue();
  EXPECT_FALSE(flag->AsBoolean());
  Value real = Float(bftDouble, 1.5L);
  real->InvertValue();
  EXPECT_EQ(real->AsDouble(), -1.5);
  Value stamp = DateTime(10, 6 * 3600000);
  stamp->InvertValue();  // -(10.25 days) is day -11 at 18:00
  EXPECT_EQ(stamp->AsADLDateTime().Date, -11);
  EXPECT_EQ(stamp->AsADLDateTime().Time, 18 * 3600000);
  Value null = Null(bftSignedInt32);
  null->InvertValue();
  EXPECT_TRUE(null->IsNull());
  EXPECT_EQ(test::CodeOf([] { Text("x")->InvertValue(); }), 30123);
}

TEST(ValueArithmetic, AbsSignAndSquare) {
  Value negative = Float(bftDouble, -2.5L);
  negative->AbsData();
  EXPECT_EQ(negative->AsDouble(), 2.5);
  Value small = Int(bftSignedInt16, -300);
  small->AbsData();
  EXPECT_EQ(small->AsSmallint(), 300);
  EXPECT_THROW(Int(bftSignedInt8, -128)->AbsData(), rtl::ERangeError);
  EXPECT_THROW(Int(bftSignedInt32, INT32_MIN)->AbsData(), rtl::EIntOverflow);
  EXPECT_EQ(test::CodeOf([] { Text("x")->AbsData(); }), 11651);

  Value sign = Float(bftDouble, -3.5L);
  sign->SignData();
  EXPECT_EQ(sign->DataType(), bftDouble);
  EXPECT_EQ(sign->AsDouble(), -1);
  Value unsignedSign = Int(bftUnsignedInt32, 7);
  unsignedSign->SignData();
  EXPECT_EQ(unsignedSign->AsCardinal(), 1u);
  EXPECT_EQ(test::CodeOf([] { Int(bftDate, 1)->SignData(); }), 11652);

  Value square = Int(bftSignedInt8, -11);
  square->SqrData();
  EXPECT_EQ(square->AsShortint(), 121);
  Value wordSquare = Int(bftUnsignedInt16, 255);
  wordSquare->SqrData();
  EXPECT_EQ(wordSquare->AsWord(), 65025);
  Value realSquare = Float(bftSingle, 1.5L);
  realSquare->SqrData();
  EXPECT_EQ(realSquare->AsSingle(), 2.25f);
  // Narrow squares come back through a wider type's conversion.
  EXPECT_EQ(test::CodeOf([] { Int(bftSignedInt8, 12)->SqrData(); }), 30051);
  EXPECT_THROW(Int(bftUnsignedInt16, 46341)->SqrData(), rtl::ERangeError);
  EXPECT_THROW(Int(bftSignedInt32, 46341)->SqrData(), rtl::EIntOverflow);
  EXPECT_THROW(Int(bftSignedInt64, 3037000500)->SqrData(), rtl::EIntOverflow);
  EXPECT_EQ(test::CodeOf([] { Text("x")->SqrData(); }), 12511);
}

}  // namespace
