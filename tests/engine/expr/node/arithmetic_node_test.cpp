/*
 * Checks arithmetic expression nodes by building them over constant operands and reading
 * GetDataValue, GetDataType and GetDataSize. Operands are handed to the constructor or appended
 * with AddChild, and wrong operators or operand counts surface on evaluation. Most nodes here are
 * evaluated for one row; the cumulative operators carry a total from one evaluation to the next,
 * so their tests change the operand between reads.
 */
#include "engine/expr/node/arithmetic_node.h"

#include <gtest/gtest.h>

#include "node_fixture.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// Gives an operand of type double. The operand's type steers the result: POWER declares a 64-bit
// integer for integers but an extended float for this one.
TNode Real(double value) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  node->Value().SetAsDouble(value);
  return node;
}

TEST(ArithmeticNode, Operators) {
  TADLExprNodeArithmetic sum(nullptr, doADD, Int(1), Int(2), true, false);
  // A further operand joins the same operation: 1 + 2 + 3 is 6.
  sum.AddChild(Int(3));
  EXPECT_EQ(sum.GetDataValue()->AsInteger(), 6);
  TADLExprNodeArithmetic minus(nullptr, doSUB, Int(4));
  EXPECT_EQ(minus.GetDataValue()->AsInteger(), -4);
  // Negation works on the single operand; no zero is added as a hidden left side.
  EXPECT_EQ(minus.ChildrenCount(), 1);
  TADLExprNodeArithmetic difference(nullptr, doSUB, Int(4), Int(6), true, false);
  EXPECT_EQ(difference.GetDataValue()->AsInteger(), -2);
  TADLExprNodeArithmetic product(nullptr, doMUL, Int(4), Int(6), true, false);
  product.AddChild(Int(2));
  EXPECT_EQ(product.GetDataValue()->AsInteger(), 48);
  TADLExprNodeArithmetic quotient(nullptr, doDIV, Real(7), Real(2), true, false);
  EXPECT_DOUBLE_EQ(quotient.GetDataValue()->AsDouble(), 3.5);
  TADLExprNodeArithmetic remainder(nullptr, doMOD, Int(7), Int(3), true, false);
  EXPECT_EQ(remainder.GetDataValue()->AsInteger(), 1);
  // The dollar sign and eight digits make nine characters, the size declared for HEX of an integer
  // in DeclaredTypesAndSizes.
  TADLExprNodeArithmetic hex(nullptr, doHEX, Int(255), Int(1), true, false);
  EXPECT_EQ(hex.GetDataValue()->AsString(), "$000000FF");  // the integer's width
  TADLExprNodeArithmetic pi(nullptr, doPI, nullptr);
  EXPECT_NEAR(static_cast<double>(pi.GetDataValue()->AsExtended()), 3.14159265, 1e-8);
  TADLExprNodeArithmetic text(nullptr, doADD, Str("ab"), Str("cd"), true, false);
  EXPECT_EQ(text.GetDataValue()->AsString(), "abcd");
  // The operand's own value is never changed.
  TADLExprNodeArithmetic negate(nullptr, doSUB, Int(5));
  negate.GetDataValue();
  EXPECT_EQ(negate.Child(0)->Value().AsInteger(), 5);
  // The constructor takes any operator, so the error appears only when the value is requested.
  TADLExprNodeArithmetic unknown(nullptr, doUPPER, Int(5));
  EXPECT_EQ(CodeOf([&] { unknown.GetDataValue(); }), 30121);
}

TEST(ArithmeticNode, RandomStaysInRange) {
  // Without an operand the result is a fraction from 0 up to but excluding 1; with operand 10 it
  // is an integer from 0 to 9.
  TADLExprNodeArithmetic unit(nullptr, doRANDOM, nullptr);
  TADLExprNodeArithmetic bounded(nullptr, doRANDOM, Int(10));
  for (int i = 0; i < 50; ++i) {
    const long double x = unit.GetDataValue()->AsExtended();
    EXPECT_TRUE(x >= 0 && x < 1);
    EXPECT_EQ(unit.GetDataValue()->DataType(), bftExtended);
    const int32_t n = bounded.GetDataValue()->AsInteger();
    EXPECT_TRUE(n >= 0 && n < 10);
  }
  EXPECT_EQ(unit.GetDataType(), aftExtended);
  EXPECT_EQ(bounded.GetDataType(), aftInteger);
}

TEST(ArithmeticNode, DeclaredTypesAndSizes) {
  // Types are declared without evaluating. The operand count can matter: ROUND of one integer is a
  // 64-bit integer, but with a second operand it becomes a string of size 324.
  struct TCase {
    TADLDataOperator Op;
    int Operands;
    TADLAdvancedFieldType Type;
    int32_t Size;
  } cases[] = {
      {doMOD, 2, aftLargeint, 0},    {doHEX, 1, aftString, 9},       {doROUND, 1, aftLargeint, 0},
      {doROUND, 2, aftString, 324},  {doTRUNCATE, 2, aftString, 324}, {doCEILING, 1, aftLargeint, 0},
      {doFLOOR, 1, aftLargeint, 0},  {doPOWER, 2, aftLargeint, 0},    {doCUMSUM, 1, aftLargeint, 0},
      {doABS, 1, aftInteger, 0},     {doADD, 2, aftInteger, 0},
  };
  for (const TCase& c : cases) {
    TADLExprNodeArithmetic node(nullptr, c.Op, Int(2));
    if (c.Operands > 1) node.AddChild(Int(1));
    EXPECT_EQ(node.GetDataType(), c.Type) << DataOperatorToStr(c.Op);
    EXPECT_EQ(node.GetDataSize(), c.Size) << DataOperatorToStr(c.Op);
  }
  TADLExprNodeArithmetic realPower(nullptr, doPOWER, Real(2));
  EXPECT_EQ(realPower.GetDataType(), aftExtended);
  TADLExprNodeArithmetic realSum(nullptr, doCUMSUM, Real(2));
  EXPECT_EQ(realSum.GetDataType(), aftDouble);
}

TEST(ArithmeticNode, ArityErrors) {
  struct TCase {
    TADLDataOperator Op;
    int Operands;
    int32_t Code;
    int32_t Expected;
  } cases[] = {{doEXP, 0, 12485, 1}, {doLOG, 0, 12486, 1}, {doATAN2, 1, 12500, 2}, {doSQRT, 0, 12510, 1},
               {doRADIANS, 0, 12516, 1}, {doCUMSUM, 0, 11766, 1}, {doCUMPROD, 0, 11767, 1}};
  for (const TCase& c : cases) {
    // A null first operand gives a node with no children, which is how the zero-operand cases are
    // made.
    TADLExprNodeArithmetic node(nullptr, c.Op, c.Operands > 0 ? Int(1) : nullptr);
    const EADLException e = RaisedBy([&] { node.GetDataValue(); });
    EXPECT_EQ(e.NativeError(), c.Code) << DataOperatorToStr(c.Op);
    // Adding the count to u'0' yields its digit, which works for counts from 0 to 9 only.
    const std::u16string expected = u"Expected Children.Count = " + std::u16string(1, u'0' + c.Expected);
    EXPECT_NE(e.Message().find(expected), std::u16string::npos) << DataOperatorToStr(c.Op);
  }
}

// One operand whose value the test changes between rows.
class RunningTotal : public ::testing::Test {
protected:
  // Stands for one row: a negative value becomes an integer-typed NULL, then the node is evaluated
  // once. That evaluation moves the total on, so call this once per row.
  TADLVariant* Row(TADLExprNodeArithmetic& node, int value) {
    if (value < 0)
      node.Child(0)->Value().Clear(bftSignedInt32);
    else
      node.Child(0)->Value().SetAsInteger(value);
    return node.GetDataValue();
  }
};

TEST_F(RunningTotal, SumAndProductSkipNulls) {
  TADLExprNodeArithmetic sum(nullptr, doCUMSUM, Int(0));
  EXPECT_EQ(Row(sum, 1)->AsInt64(), 1);
  EXPECT_EQ(Row(sum, -1)->AsInt64(), 1);
  // The NULL row left the total at 1, so 3 brings it to 4.
  EXPECT_EQ(Row(sum, 3)->AsInt64(), 4);
  TADLExprNodeArithmetic product(nullptr, doCUMPROD, Int(0));
  EXPECT_EQ(Row(product, -1)->AsInt64(), 1);  // a leading NULL starts the product at 1
  EXPECT_EQ(Row(product, 2)->AsInt64(), 2);
  EXPECT_EQ(Row(product, 3)->AsInt64(), 6);
  TADLExprNode::TNodePtr copy = sum.MakeCopy(nullptr);
  copy->Child(0)->Value().SetAsInteger(10);
  // The source stood at 4 when copied; a copy that took over the total would give 14.
  EXPECT_EQ(copy->GetDataValue()->AsInt64(), 10);  // the copy starts anew
  TADLExprNodeArithmetic text(nullptr, doCUMSUM, Str("a"));
  EXPECT_EQ(CodeOf([&] { text.GetDataValue(); }), 11765);
  TADLExprNodeArithmetic textProduct(nullptr, doCUMPROD, Str("a"));
  const EADLException e = RaisedBy([&] { textProduct.GetDataValue(); });
  EXPECT_EQ(e.NativeError(), 11768);
  EXPECT_NE(e.Message().find(u"CUMPROD"), std::u16string::npos);
}

}  // namespace
}  // namespace adl::test
