/*
 * Checks aggregate expression nodes from the first Init to the final read. A test puts a value
 * into the node's operand, calls Accumulate with the row's increment, and reads the result through
 * GetDataValue; Group wraps those steps for a list of values. Init opens a group, so a node can be
 * reused for the next one. The fixture swaps in fake value tables whose counters show when a table
 * is created, walked and freed. Other tests cover declared types, error codes and copies.
 */
#include "engine/expr/node/aggregate_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <variant>
#include <vector>

#include "engine/core/services/registry.h"
#include "node_fixture.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"
#include "support/aggregate_cases.h"
#include "support/fake_expr_tables.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TIn = TAggregateInput;

// Results are compared as text, so one table of expected strings can serve integer, float and
// string aggregates.
std::string Show(const TADLVariant* value) { return ShowValue(value); }

// Aggregates over one operand whose value each row sets, with value tables
// from the in-memory fake.
class AggregateNode : public ::testing::Test, protected TAggregateRunner {
protected:
  // Borrowed from the factory, which owns the tables. It must stay declared before FScope: members
  // initialize in order, so placed after it the nullptr here would overwrite the pointer the
  // lambda stores.
  TFakeExprTables* FTables = nullptr;
  // The lambda is invoked on the spot, and the scope then holds the fake as the table factory
  // while the fixture lives.
  TADLScopedService<TADLExprTableFactory> FScope{[this] {
    auto tables = std::make_unique<TFakeExprTables>();
    FTables = tables.get();
    return tables;
  }()};
  // Belongs to the node from the latest Make. A second Make redirects it, so a test must finish
  // feeding one node before building the next.
  TADLExprNode* FOperand = nullptr;

  std::unique_ptr<TADLExprNodeAggregated> Make(TADLDataOperator op, TADLBaseFieldType type, bool distinct = false,
                                               bool desc = false, const char* separator = nullptr) {
    // The qualified name reaches the hidden base version; a bare Make would call this method again
    // without end.
    auto node = TAggregateRunner::Make(op, type, distinct, desc, separator);
    FOperand = Operand();
    return node;
  }
};

TEST_F(AggregateNode, GroupRuns) { ExpectAggregateGroupCases(); }

TEST_F(AggregateNode, ResultTypes) {
  // Integers add up in 64 bits also from narrow operands; an all-NULL sum
  // is a 64-bit 0 for integers and a float 0 otherwise.
  auto sum = Make(doSUM, bftSignedInt8);
  // No rows are given: the call just opens the group, so that the loop below can feed the operand
  // with a narrow integer type.
  Group(*sum, {});
  for (int i = 0; i < 3; ++i) {
    // Three times 100 is 300, beyond the 127 a signed 8-bit value can hold, so a total kept in the
    // operand's own type would fail.
    FOperand->Value().SetAsShortint(100);
    sum->Accumulate(1);
  }
  EXPECT_EQ(sum->GetDataValue()->DataType(), bftSignedInt64);
  EXPECT_EQ(sum->GetDataValue()->AsInt64(), 300);
  auto allNull = Make(doSUM, bftSignedInt16);
  Group(*allNull, {std::monostate{}});
  EXPECT_EQ(allNull->GetDataValue()->DataType(), bftSignedInt64);
  auto floatNull = Make(doSUM, bftVarchar);
  Group(*floatNull, {std::monostate{}});
  EXPECT_EQ(floatNull->GetDataValue()->DataType(), bftExtended);

  auto count = Make(doCOUNT, bftVarchar);
  Group(*count, {"x"});
  EXPECT_EQ(count->GetDataValue()->DataType(), bftSignedInt32);
  // Integer operands still give a fractional mean: (1 + 2) / 2 is 1.5, not 1.
  auto average = Make(doAVG, bftSignedInt32);
  Group(*average, {1, 2});
  EXPECT_DOUBLE_EQ(average->GetDataValue()->AsDouble(), 1.5);
  auto deviation = Make(doSTDDEV, bftSignedInt32);
  Group(*deviation, {});
  EXPECT_EQ(deviation->GetDataValue()->DataType(), bftDouble);
}

TEST_F(AggregateNode, MinAndMaxFollowTheNodesCaseSensitivity) {
  for (bool caseInsensitive : {true, false}) {
    auto max = Make(doMAX, bftVarchar);
    max->SetCaseInsensitive(caseInsensitive);
    // With case respected, "B" ranks above "b", the reverse of their byte order (0x42 against
    // 0x62), so the second row replaces the first.
    Group(*max, {"b", "B"});
    // Ignoring case the two are equal and the first stays.
    EXPECT_EQ(Show(max->GetDataValue()), caseInsensitive ? "b" : "B");
  }
}

TEST_F(AggregateNode, GroupConcatOrderAndSeparator) {
  auto descending = Make(doGROUP_CONCAT, bftVarchar, false, true, "; ");
  // The parts come out sorted, not in order of arrival: a, c, b is read back as c, b, a.
  Group(*descending, {"a", "c", "b"});
  EXPECT_EQ(Show(descending->GetDataValue()), "c; b; a");

  auto wide = Make(doGROUP_CONCAT, bftWideVarchar);
  wide->Init();
  // U+0444 arrives first but sorts after "a". No separator was given, so the default comma joins
  // them.
  for (std::u16string_view text : {u"\u0444", u"a"}) {
    FOperand->Value().SetAsWideString(text);
    wide->Accumulate(1);
  }
  EXPECT_TRUE(wide->GetDataValue()->IsWideStringDataType());
  EXPECT_EQ(wide->GetDataValue()->AsWideString(), u"a,\u0444");

  // A NULL separator joins the parts without one.
  auto noSeparator = Make(doGROUP_CONCAT, bftVarchar);
  // The separator is the second child. A NULL there differs from leaving the child out, which
  // gives a comma.
  noSeparator->AddChild(Null());
  Group(*noSeparator, {"b", "a"});
  EXPECT_EQ(Show(noSeparator->GetDataValue()), "ab");
}

TEST_F(AggregateNode, GroupConcatIsBuiltOnceWhenReadAndNeverCut) {
  auto node = Make(doGROUP_CONCAT, bftVarchar);
  node->Init();
  std::string expected;
  for (int i = 0; i < 400; ++i) {
    char text[16];
    // Zero padding makes text order equal numeric order, so the sorted result matches the string
    // built up in the loop. Without it "v10" would sort before "v2".
    std::snprintf(text, sizeof text, "v%03d", i);
    SetOperand(text);
    node->Accumulate(1);
    expected += (i ? "," : "") + std::string(text);
  }
  EXPECT_EQ(FTables->ValueTables.Walks, 0);  // nothing built while accumulating
  EXPECT_EQ(Show(node->GetDataValue()), expected);
  EXPECT_EQ(Show(node->GetDataValue()), expected);
  // Two reads cost one walk of the value table, so the second is served from the text already
  // built.
  EXPECT_EQ(FTables->ValueTables.Walks, 1);
  // 400 parts of 4 characters and 399 commas make 1999, well past 1024.
  EXPECT_GT(expected.size(), 1024u);

  // A value added after a read shows in the next read.
  SetOperand("a");
  node->Accumulate(1);
  // "a" sorts ahead of "v000", so it has to appear at the front; appending it to the text built
  // earlier would not pass.
  EXPECT_EQ(Show(node->GetDataValue()), "a," + expected);
}

TEST_F(AggregateNode, IncrementsWeighTheRow) {
  const TIn N = std::monostate{};
  // An increment acts as that many equal rows. SUM of 2 three times and 5 once is 2*3 + 5 = 11,
  // and AVG of 2 three times and 6 once is 12 / 4 = 3. COUNT skips a NULL whatever its increment,
  // while COUNTALL includes it. MAX is unaffected by the weight. STDDEV divides by n - 1: the
  // squared deviations of 2, 2 and 4 add up to 2.6667, half of that is 1.3333, and its root is
  // 1.1547.
  struct TCase {
    TADLDataOperator Op;
    TADLBaseFieldType Type;
    bool Distinct;
    std::vector<std::pair<TIn, int32_t>> Rows;  // value, increment
    const char* Expected;
  } cases[] = {
      {doCOUNTALL, bftSignedInt32, false, {{N, 3}, {N, 1}}, "4"},
      {doCOUNT, bftSignedInt32, false, {{7, 3}, {N, 2}}, "3"},
      {doSUM, bftSignedInt32, false, {{2, 3}, {5, 1}}, "11"},
      {doSUM, bftDouble, false, {{1.5, 2}}, "3"},
      {doAVG, bftSignedInt32, false, {{2, 3}, {6, 1}}, "3"},
      {doSTDDEV, bftSignedInt32, false, {{2, 2}, {4, 1}}, "1.1547"},  // of 2, 2 and 4
      {doGROUP_CONCAT, bftVarchar, false, {{"b", 2}, {"a", 1}}, "a,b,b"},
      {doMAX, bftSignedInt32, false, {{2, 5}, {3, 1}}, "3"},
      // A distinct value counts once.
      {doCOUNT, bftSignedInt32, true, {{7, 3}, {7, 3}}, "1"},
      {doSUM, bftSignedInt32, true, {{2, 3}, {2, 3}}, "2"},
  };
  for (const TCase& c : cases) {
    auto node = Make(c.Op, c.Type, c.Distinct);
    node->Init();
    for (const auto& [value, increment] : c.Rows) {
      SetOperand(value);
      node->Accumulate(increment);
    }
    EXPECT_EQ(Show(node->GetDataValue()), c.Expected) << DataOperatorToStr(c.Op) << (c.Distinct ? " DISTINCT" : "");
  }
}

TEST_F(AggregateNode, ReadingTwiceAndInitBetweenGroups) {
  for (TADLDataOperator op : {doAVG, doSTDDEV, doSUM, doCOUNT, doGROUP_CONCAT}) {
    auto node = Make(op, bftSignedInt32);
    Group(*node, {1, 2, 6});
    const std::string first = Show(node->GetDataValue());
    // Reading must leave the running state alone; an average that divided its total in place would
    // change on the second read.
    EXPECT_EQ(Show(node->GetDataValue()), first) << DataOperatorToStr(op);
    Group(*node, {4});
    const std::string second = Show(node->GetDataValue());
    EXPECT_NE(second, first) << DataOperatorToStr(op);
    // One value has no spread, so STDDEV gives 0 instead of dividing by n - 1 = 0. The others show
    // that nothing of 1, 2 and 6 survives into the new group.
    EXPECT_EQ(second, op == doCOUNT ? "1" : op == doSTDDEV ? "0" : "4") << DataOperatorToStr(op);
  }

  // Every Init replaces the value table; the node frees its last one.
  const int32_t created = FTables->ValueTables.Created;
  auto node = Make(doCOUNT, bftSignedInt32, true);
  for (int group = 0; group < 3; ++group) Group(*node, {1, 2, 2});
  EXPECT_EQ(Show(node->GetDataValue()), "2");
  EXPECT_EQ(FTables->ValueTables.Created, created + 3);
  EXPECT_EQ(FTables->ValueTables.Alive, 1);
  node.reset();
  EXPECT_EQ(FTables->ValueTables.Alive, 0);
  // Aggregates without DISTINCT other than GROUP_CONCAT and STDDEV keep no table.
  auto plain = Make(doSUM, bftSignedInt32);
  Group(*plain, {1});
  EXPECT_EQ(FTables->ValueTables.Created, created + 3);
}

TEST_F(AggregateNode, SeparatorIsReadAtTheFirstInit) {
  auto node = Make(doGROUP_CONCAT, bftVarchar, false, false, "-");
  Group(*node, {"a", "b"});
  // The separator child changes between two groups, yet the second group is still joined with "-".
  node->Child(1)->Value().SetAsString("+");
  Group(*node, {"a", "b"});
  EXPECT_EQ(Show(node->GetDataValue()), "a-b");
}

TEST_F(AggregateNode, DeclaredTypesAndValueTables) {
  TFakeAO ao;
  ao.Fields = {{u"", u"S", aftString, 20, 0}, {u"", u"W", aftWideString, 10, 0}, {u"", u"I", aftSmallint, 0, 0},
               {u"", u"D", aftDouble, 0, 0},   {u"", u"C", aftCurrency, 0, 0},
               {u"", u"F", aftChar, 20, 0}};
  // Builds a column node whose type and size come from the fake's field of that name. The nodes
  // hold on to ao's fields through a pointer, so ao is declared ahead of them.
  auto column = [&](std::u16string_view name) {
    auto node = std::make_unique<TADLExprNodeField>(nullptr, nullptr, name, u"");
    node->AssignAO(&ao);
    return node;
  };
  // MIN and MAX keep the column's type and size, while the others choose their own: SUM widens a
  // smallint to 64 bits, and GROUP_CONCAT gives a narrow memo for the narrow string column but a
  // wide one for the integer column.
  struct TCase {
    TADLDataOperator Op;
    std::u16string_view Column;
    TADLAdvancedFieldType Type;
    int32_t Size;
  } cases[] = {
      {doSUM, u"I", aftLargeint, 0},       {doSUM, u"D", aftDouble, 0},     {doSUM, u"C", aftCurrency, 0},
      {doAVG, u"I", aftDouble, 0},         {doSTDDEV, u"I", aftDouble, 0},  {doMIN, u"F", aftChar, 20},
      {doMAX, u"S", aftString, 20},  {doMAX, u"I", aftSmallint, 0},       {doCOUNT, u"S", aftInteger, 0},  {doGROUP_CONCAT, u"S", aftMemo, 0},
      {doGROUP_CONCAT, u"W", aftWideMemo, 0}, {doGROUP_CONCAT, u"I", aftWideMemo, 0},
  };
  for (const TCase& c : cases) {
    TADLExprNodeAggregated node(nullptr, c.Op, false, column(c.Column), false);
    EXPECT_EQ(node.GetDataType(), c.Type) << DataOperatorToStr(c.Op);
    EXPECT_EQ(node.GetDataSize(), c.Size) << DataOperatorToStr(c.Op);
  }
  EXPECT_EQ(TADLExprNodeAggregated(nullptr, doCOUNTALL).GetDataType(), aftInteger);
  EXPECT_EQ(TADLExprNodeAggregated(nullptr, doSUM, false, nullptr, false).GetDataType(), aftUnknown);

  // The value table takes the operand's declared type and size; STDDEV
  // keeps floats.
  TADLExprNodeAggregated distinctMin(nullptr, doMIN, true, column(u"F"), false);
  distinctMin.Init();
  // The fake remembers the latest request only, so these checks must come before the next Init.
  EXPECT_EQ(FTables->LastValueType, aftChar);
  EXPECT_EQ(FTables->LastValueSize, 20);
  TADLExprNodeAggregated deviation(nullptr, doSTDDEV, false, column(u"I"), false);
  deviation.Init();
  EXPECT_EQ(FTables->LastValueType, aftDouble);
  EXPECT_EQ(FTables->LastValueSize, 0);
}

TEST_F(AggregateNode, Errors) {
  auto sum = Make(doSUM, bftVarchar);
  sum->Init();
  SetOperand("x");
  // A non-numeric string is refused when the row is accumulated, not at construction or Init.
  EXPECT_EQ(CodeOf([&] { sum->Accumulate(1); }), 30132);
  auto average = Make(doAVG, bftVarchar);
  average->Init();
  SetOperand("x");
  EXPECT_EQ(CodeOf([&] { average->Accumulate(1); }), 30133);
  // Construction accepts an operator that is no aggregate; the error comes with the first
  // Accumulate.
  auto other = Make(doADD, bftSignedInt32);
  const EADLException unknown = RaisedBy([&] { other->Accumulate(1); });
  EXPECT_EQ(unknown.NativeError(), 30134);
  EXPECT_NE(rtl::WideToUtf8(unknown.Message()).find("Unknown operator: '+'"), std::string::npos);

  TADLExprNodeAggregated withoutOperand(nullptr, doCOUNT, true, nullptr, false);
  EXPECT_EQ(CodeOf([&] { withoutOperand.Init(); }), 11338);

  auto count = Make(doCOUNTALL, bftUnknown);
  count->Init();
  // Brings the 32-bit count to 2147483647 in one step, so the next row must throw instead of
  // wrapping to a negative count.
  count->Accumulate(std::numeric_limits<int32_t>::max());
  EXPECT_THROW(count->Accumulate(1), rtl::EIntOverflow);

  // Hides the fixture's factory for the rest of the test, leaving GROUP_CONCAT nowhere to get its
  // table from.
  TADLScopedService<TADLExprTableFactory> none(nullptr);
  auto concat = Make(doGROUP_CONCAT, bftVarchar);
  EXPECT_EQ(CodeOf([&] { concat->Init(); }), 10919);
}

TEST_F(AggregateNode, CopiesKeepTheirSettingsAndMakeTheirOwnTable) {
  auto source = Make(doGROUP_CONCAT, bftVarchar, true, true, "|");
  Group(*source, {"a", "b"});
  TADLExprNode::TNodePtr copyNode = source->MakeCopy(nullptr);
  auto& copy = static_cast<TADLExprNodeAggregated&>(*copyNode);
  EXPECT_TRUE(copy.Distinct());
  EXPECT_TRUE(copy.Desc());
  // Read before any Init on the copy: the accumulated values come along with the settings.
  EXPECT_EQ(Show(copy.GetDataValue()), "b|a");
  copy.CheckInvariants();
  // The copy has its own operand and table.
  copy.Init();
  copy.Child(0)->Value().SetAsString("z");
  copy.Accumulate(1);
  // The same value twice, so the result also shows that DISTINCT works on the copy's own table.
  copy.Accumulate(1);
  EXPECT_EQ(Show(copy.GetDataValue()), "z");
  EXPECT_EQ(Show(source->GetDataValue()), "b|a");
  EXPECT_EQ(FTables->ValueTables.Alive, 2);
}

}  // namespace
}  // namespace adl::test
