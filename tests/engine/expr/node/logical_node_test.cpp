/*
 * Checks the Boolean operator node over constants and fixture columns: AND, OR and NOT, then IN,
 * BETWEEN, LIKE and the null tests. A node takes over its operands and is read in two ways,
 * through GetDataValue as a three-valued result and through GetBooleanValue as a plain condition,
 * since the two can part where NULL is involved. The later LIKE tests evaluate one node several
 * times, so a matcher kept from an earlier row would betray itself by a wrong answer.
 */
#include "engine/expr/node/logical_node.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/collections/pointer_list.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/string_function_node.h"
#include "node_fixture.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// A truth-value operand: 1 true, 0 false, -1 NULL.
TNode Truth(int value) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  // A negative value sets nothing, so the constant keeps the NULL it was created with.
  if (value >= 0) node->Value().SetAsBoolean(value == 1);
  return node;
}

// The three-valued result as 1, 0 or -1 (NULL).
int ValueOf(TADLExprNode& node) {
  const TADLVariant* value = node.GetDataValue();
  // NULL is tested first so that it stays distinct from false.
  return value->IsNull() ? -1 : value->AsBoolean() ? 1 : 0;
}

TEST(BooleanNode, LogicalTruthTables) {
  // A false operand settles AND and a true one settles OR even when the other side is NULL.
  // Otherwise NULL wins: NULL AND 1 has the value -1, and as a condition it counts as false.
  struct TCase {
    TADLDataOperator Op;
    int Left, Right;
    int Value;       // three-valued
    bool Condition;  // two-valued
  } cases[] = {
      {doAND, 1, 1, 1, true},   {doAND, 1, 0, 0, false},  {doAND, -1, 0, 0, false}, {doAND, -1, 1, -1, false},
      {doAND, 0, -1, 0, false}, {doAND, -1, -1, -1, false},
      {doOR, 0, 0, 0, false},   {doOR, 0, 1, 1, true},    {doOR, -1, 1, 1, true},   {doOR, -1, 0, -1, false},
      {doOR, 1, -1, 1, true},   {doOR, -1, -1, -1, false},
  };
  for (const TCase& c : cases) {
    TADLExprNodeBoolean node(nullptr, c.Op, Truth(c.Left), Truth(c.Right), true, false);
    EXPECT_EQ(ValueOf(node), c.Value) << DataOperatorToStr(c.Op) << c.Left << c.Right;
    EXPECT_EQ(node.GetBooleanValue(), c.Condition) << DataOperatorToStr(c.Op) << c.Left << c.Right;
  }
  for (int operand : {1, 0, -1}) {
    TADLExprNodeBoolean node(nullptr, doNOT, Truth(operand), true, false);
    // 1 - operand swaps 1 and 0, while NULL stays NULL under NOT.
    EXPECT_EQ(ValueOf(node), operand < 0 ? -1 : 1 - operand);
    EXPECT_EQ(node.GetBooleanValue(), operand != 1);  // NOT NULL as a condition is true
  }
}

TEST(BooleanNode, AndSkipsTheIgnoredNodes) {
  TADLExprNodeBoolean node(nullptr, doAND, Truth(1), Truth(0), true, false);
  EXPECT_FALSE(node.GetBooleanValue());
  auto ignored = std::make_unique<TADLList>(0, 4, 64);
  // The list refers to the node's own second operand by address, so Child(1) must be taken from
  // this very node.
  ignored->Add(node.Child(1));
  node.SetIgnoreNodes(std::move(ignored));
  // With the false operand left out only the 1 remains, and the condition turns from false to
  // true.
  EXPECT_TRUE(node.GetBooleanValue());
  EXPECT_EQ(ValueOf(node), 0);  // the value still reads every operand
  // The list names operands of the source node, so a copy starts without one.
  TNode copy = node.MakeCopy(nullptr);
  EXPECT_EQ(static_cast<TADLExprNodeBoolean&>(*copy).IgnoreNodes(), nullptr);
}

TEST(BooleanNode, InAndBetweenWithNulls) {
  // Unlike AND and OR, these operators answer 0 or 1 even when NULL takes part. A comparison with
  // NULL counts as no match, so IN gives false and NOT IN gives true, and NULL is not found even
  // in a list that holds NULL. A NULL bound likewise makes BETWEEN false and its negation true.
  struct TCase {
    TADLDataOperator Op;
    int Tested;
    std::vector<int> Items;
    bool Expected;
  } cases[] = {
      {doIN, 1, {1, 2}, true},      {doIN, 3, {1, 2}, false},         {doIN, -1, {1, 2}, false},
      {doNOTIN, -1, {1, 2}, true},  {doIN, 2, {-1, 2}, true},         {doIN, -1, {-1}, false},
      {doNOTIN, 3, {-1}, true},     {doBETWEEN, 5, {5, 5}, true},     {doBETWEEN, 4, {5, 6}, false},
      {doBETWEEN, 1, {1, -1}, false}, {doNOTBETWEEN, 1, {1, -1}, true}, {doNOTBETWEEN, 7, {5, 6}, true},
  };
  for (const TCase& c : cases) {
    // The tested operand goes in first and the items follow through AddChild, because the list
    // length varies from case to case.
    TADLExprNodeBoolean node(nullptr, c.Op, Operand(c.Tested), true, false);
    for (int item : c.Items) node.AddChild(Operand(item));
    EXPECT_EQ(ValueOf(node), c.Expected ? 1 : 0) << DataOperatorToStr(c.Op) << c.Tested;
    EXPECT_EQ(node.GetBooleanValue(), c.Expected);
    node.CheckInvariants();
  }
  // IN compares case-sensitively whatever the node's flag.
  TADLExprNodeBoolean in(nullptr, doIN, Str("a"), Str("A"), true, false);
  EXPECT_FALSE(in.GetBooleanValue());
  // Here case is disregarded: b lies between A and C, although by character code 'b' (0x62) comes
  // after 'C' (0x43).
  TADLExprNodeBoolean between(nullptr, doBETWEEN, Str("b"), Str("A"), Str("C"), true, false);
  EXPECT_TRUE(between.GetBooleanValue());
}

TEST(BooleanNode, LikeWithAndWithoutEscape) {
  // NULL as text or pattern makes LIKE false and NOT LIKE true. Without an ESCAPE operand a
  // backslash is an ordinary character, so a\% matches a\bc; with backslash as the escape the same
  // pattern matches only the text a%. In the same way a!_b with escape ! accepts a_b and refuses
  // axb.
  struct TCase {
    TADLDataOperator Op;
    const char* Value;  // nullptr: NULL
    const char* Pattern;
    const char* Escape;  // nullptr: no ESCAPE operand
    bool Expected;
  } cases[] = {
      {doLIKE, "abc", "a%", nullptr, true},      {doLIKE, "ABC", "a%", nullptr, true},
      {doLIKE, nullptr, "a%", nullptr, false},   {doNOTLIKE, nullptr, "a%", nullptr, true},
      {doLIKE, "abc", nullptr, nullptr, false},  {doNOTLIKE, "abc", nullptr, nullptr, true},
      {doLIKE, "a\\bc", "a\\%", nullptr, true},  {doLIKE, "a\\bc", "a\\%", "\\", false},
      {doLIKE, "a%", "a\\%", "\\", true},        {doLIKE, "a_b", "a!_b", "!", true},
      {doLIKE, "axb", "a!_b", "!", false},
  };
  for (const TCase& c : cases) {
    TNode value = c.Value ? TNode(Str(c.Value)) : TNode(Null());
    TNode pattern = c.Pattern ? TNode(Str(c.Pattern)) : TNode(Null());
    // A null pointer leaves the escape operand out altogether, which is not the same as passing a
    // NULL constant.
    TNode escape = c.Escape ? TNode(Str(c.Escape)) : nullptr;
    TADLExprNodeBoolean node(nullptr, c.Op, std::move(value), std::move(pattern), std::move(escape), true, false);
    EXPECT_EQ(node.GetBooleanValue(), c.Expected) << (c.Value ? c.Value : "NULL") << " " << (c.Pattern ? c.Pattern : "NULL");
    EXPECT_EQ(ValueOf(node), c.Expected ? 1 : 0);
  }
  // Byte 0xE4 is the small a-umlaut in the Western ANSI code page, so the narrow pattern has to be
  // matched against wide text and across case.
  TADLExprNodeBoolean wide(nullptr, doLIKE, WideStr(u"\u00C4pfel"), Str("\xE4%"), true, false);
  EXPECT_TRUE(wide.GetBooleanValue());
  // Two integers are refused with an error instead of being compared as text.
  TADLExprNodeBoolean numbers(nullptr, doLIKE, Int(1), Int(1), true, false);
  EXPECT_EQ(CodeOf([&] { numbers.GetBooleanValue(); }), 30120);
}

// A LIKE evaluated row after row keeps its pattern taken apart: a change of
// the pattern, of the escape or of the texts' width must still be seen.
TEST(BooleanNode, LikeSeesItsOperandsChangeFromRowToRow) {
  auto text = Str("a_c");
  auto pattern = Str("a!_%");
  auto escape = Str("!");
  // These references are taken before the operands move into the node. The moves hand over
  // pointers only, so the values can still be changed from here.
  TADLVariant& textValue = text->Value();
  TADLVariant& patternValue = pattern->Value();
  TADLVariant& escapeValue = escape->Value();
  TADLExprNodeBoolean node(nullptr, doLIKE, std::move(text), std::move(pattern), std::move(escape), false, false);
  // Each step builds on the ones before it, so their order matters. For example, a!x% with escape
  // ! means ax followed by anything and fails on a_c. Once the escape is #, the pattern a!_% needs
  // a real ! in second place, which the text gets only in the following step.
  const std::function<void()> steps[] = {
      [] {},
      [&] { patternValue.SetAsString("a!x%"); },
      [&] { patternValue.SetAsString("a!_%"); },
      [&] { escapeValue.SetAsString("#"); },       // "!" literal again, "_" any character
      [&] { textValue.SetAsString("a!bc"); },
      [&] { escapeValue.SetNull(bftVarchar); },  // no escape at all
      [&] { textValue.SetAsWideString(u"a!\u00DFc"); },
      [&] { patternValue.SetAsWideString(u"a!\u00DF%"); },
      [&] { patternValue.SetAsWideString(u"A!\u00DF%"); },
  };
  // The last step fails because this node compares case-sensitively: A does not match a.
  const bool expected[] = {true, false, true, false, true, true, true, true, false};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    EXPECT_EQ(node.GetBooleanValue(), expected[i]) << i;
  }
}

// LIKE over LOWER(x) or UPPER(x) matches x with its characters mapped on
// the way; the answer must be the one LIKE gives the function's value.
class LikeOverCaseChange : public NodeTest {
protected:
  TNode ChangeCase(TADLDataOperator op, TNode operand) {
    return std::make_unique<TADLExprNodeStringFunction>(nullptr, op, std::move(operand), nullptr, attBoth, true,
                                                        false);
  }
  // The LIKE over the function node, and over a constant holding the value
  // the function gives (pattern, escape: nullptr for none).
  void ExpectSameAnswer(TADLDataOperator caseOp, const std::function<TNode()>& operand, const char* pattern,
                        const char* escape, bool caseInsensitive) {
    TNode function = ChangeCase(caseOp, operand());
    const TADLVariant* changed = function->GetDataValue();
    auto plainValue = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
    // The value is copied into a constant while the function node is still alive, so the second
    // LIKE sees plain text and no function.
    plainValue->Value().Assign(changed, true);
    const auto like = [&](TNode tested) {
      TNode escapeNode = escape ? TNode(Str(escape)) : nullptr;
      TADLExprNodeBoolean node(nullptr, doLIKE, std::move(tested), Str(pattern), std::move(escapeNode),
                               caseInsensitive, false);
      const bool answer = node.GetBooleanValue();
      EXPECT_EQ(node.GetBooleanValue(), answer);  // the matcher kept from the first row
      return answer;
    };
    // Each LIKE consumes its operand tree, so the function node is built afresh from the factory
    // and the first one is not reused.
    EXPECT_EQ(like(ChangeCase(caseOp, operand())), like(std::move(plainValue)))
        << DataOperatorToStr(caseOp) << " '" << pattern << "' escape " << (escape ? escape : "-")
        << (caseInsensitive ? " ci" : "");
  }
};

TEST_F(LikeOverCaseChange, AnswersAsTheMappedValue) {
  using TOperand = std::function<TNode()>;
  const TOperand operands[] = {
      []() -> TNode { return Str("Reise Garten"); },
      []() -> TNode { return Str("REISE_100%"); },
      []() -> TNode { return Str("\xC4rger \xDF"); },
      []() -> TNode { return WideStr(u"Reisef\u00DChrer GARTEN"); },
      []() -> TNode { return WideStr(u"\u0130stanbul \u212A \u03A3\u03C3"); },
      []() -> TNode { return WideStr(u""); },
      []() -> TNode { return Null(); },
      []() -> TNode { return Int(1234); },
      // Columns of both widths.
      [this]() -> TNode {
        // Four characters fill column S to its declared size.
        SetString(FBuffer, S, "ReIs");
        return Field(u"S");
      },
      [this]() -> TNode {
        TADLVariant v;
        v.SetAsWideString(u"Gro\u00DFER Garten");
        FCursor.SetFieldValue(v, W, true, FBuffer);
        return Field(u"W");
      },
  };
  // Upper-case patterns can match a LOWER result only when case is ignored, and lower-case ones an
  // UPPER result likewise, so both outcomes occur.
  struct TPattern {
    const char* Pattern;
    const char* Escape;
  } patterns[] = {
      {"reise%", nullptr},   {"%garten%", nullptr}, {"REISE%", nullptr}, {"%GARTEN", nullptr},
      {"r_ise%", nullptr},   {"%_%", nullptr},      {"", nullptr},       {"%", nullptr},
      {"%100!%", "!"},       {"reise!_%", "!"},     {"%\xE4%", nullptr}, {"%\xC4%", nullptr},
      {"12%", nullptr},      {"%r%n", nullptr},     {"reis", nullptr},   {"%%garten%", nullptr},
  };
  // Two functions, ten operands, sixteen patterns and two case modes make 640 comparisons.
  for (TADLDataOperator caseOp : {doLOWER, doUPPER})
    for (const TOperand& operand : operands)
      for (const TPattern& p : patterns)
        for (bool caseInsensitive : {false, true}) ExpectSameAnswer(caseOp, operand, p.Pattern, p.Escape, caseInsensitive);
}

TEST(BooleanNode, IsNullAndUnknownOperators) {
  TADLExprNodeBoolean isNull(nullptr, doISNULL, Null(), true, false);
  EXPECT_EQ(ValueOf(isNull), 1);
  TADLExprNodeBoolean isNotNull(nullptr, doISNOTNULL, Null(), true, false);
  EXPECT_FALSE(isNotNull.GetBooleanValue());
  // An operator this node does not handle can still be given to the constructor and leaves the
  // declared type Boolean. The error comes only on evaluation, with the same code on both paths.
  TADLExprNodeBoolean unknown(nullptr, doADD, Int(1), true, false);
  EXPECT_EQ(CodeOf([&] { unknown.GetDataValue(); }), 30116);
  EXPECT_EQ(CodeOf([&] { unknown.GetBooleanValue(); }), 30116);
  EXPECT_EQ(unknown.GetDataType(), aftBoolean);
}

}  // namespace
}  // namespace adl::test
