// The expression's tree surgery for the query executor: join conditions,
// the part one table can evaluate, filters moved down an operator tree.
#include <gtest/gtest.h>

#include "engine/core/collections/pointer_list.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "support/fake_ao.h"
#include "support/fake_cursor.h"
#include "support/raised_error.h"
#include "support/tree_printer.h"

namespace adl::test {
namespace {

std::string Print(const TADLExpression* expression) {
  return expression == nullptr ? "none" : PrintTree(expression->RootExprNode());
}

// A condition as the SQL processor parses it: columns bound to nothing yet.
std::unique_ptr<TADLExpression> Parse(std::u16string_view text) {
  auto expression = std::make_unique<TADLExpression>(nullptr, nullptr);
  if (text.empty()) return expression;
  TADLLexer lexer(text, nullptr);
  lexer.GetNextCommand();
  expression->ParseForBooleanExpression(lexer);
  return expression;
}

// The items a field list receives, as "table.column".
class TItems : public TADLFieldsBase {
public:
  void Append(const TADLSelectListItem& item) override {
    Names.push_back(rtl::WideToAnsi(item.TableName + u"." + item.FieldName));
  }
  std::vector<std::string> Names;
};

// Base tables t (a, c) and u (b, d).
class SurgeryTest : public ::testing::Test {
protected:
  void SetUp() override {
    FT.Fields = {{u"t", u"a"}, {u"t", u"c"}};
    FU.Fields = {{u"u", u"b"}, {u"u", u"d"}};
  }
  TFakeAO FT;
  TFakeAO FU;
};

TEST_F(SurgeryTest, AddJoinConditionMovesTheWholeTree) {
  struct TCase {
    std::u16string_view Target, Source;
    std::string Expected;
  } cases[] = {
      {u"", u"t.a = u.b", "(= t.a u.b)"},
      {u"t.a = 1", u"u.b = 2", "(AND (= t.a 1) (= u.b 2))"},
      {u"t.a = 1 AND t.c = 2", u"u.b = 2 OR u.d = 1", "(AND (= t.a 1) (= t.c 2) (OR (= u.b 2) (= u.d 1)))"},
      {u"t.a = 1", u"", "(= t.a 1)"},
  };
  for (const TCase& c : cases) {
    auto target = Parse(c.Target);
    auto source = Parse(c.Source);
    target->AddJoinCondition(source.get());
    EXPECT_EQ(Print(target.get()), c.Expected);
    EXPECT_TRUE(source->IsEmpty());
    target->CheckInvariants();
  }
  auto target = Parse(u"t.a = 1");
  auto source = Parse(u"u.b = 2");
  target->AddJoinCondition(source.get());
  EXPECT_TRUE(target->RootExprNode()->CaseInsensitive());  // the AND made for it
  EXPECT_EQ(CodeOf([&] { target->AddJoinCondition(nullptr); }), 12168);
}

TEST_F(SurgeryTest, ExtractJoinConditionsTakesTheEqualitiesBetweenTheTwo) {
  struct TCase {
    std::u16string_view Condition;
    std::vector<std::string> List1, List2;
    std::string Left;
  } cases[] = {
      {u"t.a = u.b AND t.c = 3 AND u.d = t.c", {"t.a", "u.d"}, {"u.b", "t.c"}, "(AND (= t.c 3))"},
      {u"t.a = u.b", {"t.a"}, {"u.b"}, "nil"},
      {u"t.a = u.b AND u.d = t.c", {"t.a", "u.d"}, {"u.b", "t.c"}, "nil"},
      {u"t.a > u.b", {}, {}, "(> t.a u.b)"},
      {u"t.a = x.z AND t.a = u.b OR t.c = u.d", {}, {}, "(OR (AND (= t.a x.z) (= t.a u.b)) (= t.c u.d))"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToAnsi(c.Condition));
    auto expression = Parse(c.Condition);
    TItems list1, list2;
    EXPECT_EQ(expression->ExtractJoinConditions(&FT, &FU, list1, list2), static_cast<int32_t>(c.List1.size()));
    EXPECT_EQ(list1.Names, c.List1);
    EXPECT_EQ(list2.Names, c.List2);
    EXPECT_EQ(Print(expression.get()), c.Left);
    expression->CheckInvariants();
  }
}

// The table operator of t reads a dataset with columns a and c: the
// conjuncts over t alone move into a new expression bound to its cursor.
TEST_F(SurgeryTest, SourceDatasetConditionsMoveToTheTablesCursor) {
  TFakeSession session;
  auto table = std::make_unique<TFakeTable>();
  for (std::u16string_view name : {u"a", u"c"}) {
    TADLFieldDef* field = table->Fields.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(aftInteger, 0);
  }
  session.Tables[u"t"] = std::move(table);
  TFakeCursor cursor(&session);
  cursor.SetTableName(u"t");
  cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  uint8_t* buffer = cursor.AllocateRecordBuffer();
  cursor.InternalInitRecord(buffer, false);
  cursor.SetCurrentRecordBuffer(buffer);
  FT.Source = &cursor;

  auto expression = Parse(u"t.a = 1 AND u.b = 2 AND t.c = 3");
  expression->SetCaseInsensitive(true);
  for (int32_t i = 0; i < 3; ++i) expression->RootExprNode()->Child(i)->AssignAO(i == 1 ? &FU : &FT);
  std::unique_ptr<TADLExpression> moved = expression->ExtractFilterConditionsAssignedToSourceDataset(&FT);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(Print(moved.get()), "(AND (= t.a 1) (= t.c 3))");
  EXPECT_EQ(Print(expression.get()), "(AND (= u.b 2))");
  moved->CheckInvariants();
  expression->CheckInvariants();
  // Bound to the cursor: it reads record buffers.
  for (int32_t c : {3, 4}) {
    TADLVariant value;
    value.SetAsInteger(1);
    cursor.SetFieldValue(value, 0, true, buffer);
    value.SetAsInteger(c);
    cursor.SetFieldValue(value, 1, true, buffer);
    moved->AssignCursorBuffer(buffer);
    EXPECT_EQ(moved->GetResult(), c == 3);
  }
  // Nothing of t left: no expression.
  EXPECT_EQ(expression->ExtractFilterConditionsAssignedToSourceDataset(&FT), nullptr);
  EXPECT_EQ(Print(expression.get()), "(AND (= u.b 2))");
  // A single condition moves whole.
  auto single = Parse(u"t.c = 3");
  single->AssignAO(&FT);
  moved = single->ExtractFilterConditionsAssignedToSourceDataset(&FT);
  EXPECT_EQ(Print(moved.get()), "(= t.c 3)");
  EXPECT_TRUE(single->IsEmpty());
  cursor.FreeRecordBuffer(buffer);
}

TEST_F(SurgeryTest, FilterConditionsAssignedToAOAreListedOnly) {
  auto expression = Parse(u"t.a = 1 AND u.b = 2 AND t.c = u.d AND t.c > 0");
  TADLList list(0, 16, 1024);
  expression->ExtractFilterConditionsAssignedToAO(&FT, list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(PrintTree(static_cast<TADLExprNode*>(list.GetItem(0))), "(= t.a 1)");
  EXPECT_EQ(PrintTree(static_cast<TADLExprNode*>(list.GetItem(1))), "(> t.c 0)");
  EXPECT_EQ(expression->RootExprNode()->ChildrenCount(), 4);
}

// WHERE t.a = 1 AND u.b = 2 AND t.a = u.b over a join of t and u: which
// operator ends with which filter, and what no operator may take. An outer
// join's ON goes only into its null-supplying input: in the preserved one
// or the join it would drop rows the join must keep.
TEST_F(SurgeryTest, ApplyFilterPartsRespectsOuterJoinsAndHaving) {
  struct TCase {
    TADLJoinType Join;
    bool Having, JoinOn;
    std::string T, U, J, Left;
  } cases[] = {
      {ajtInner, false, false, "(= t.a 1)", "(= u.b 2)", "(= t.a u.b)", "none"},
      {ajtLeftOuter, false, false, "(= t.a 1)", "none", "(AND (= u.b 2) (= t.a u.b))", "none"},
      {ajtRightOuter, false, false, "none", "(= u.b 2)", "(AND (= t.a 1) (= t.a u.b))", "none"},
      {ajtFullOuter, false, false, "none", "none", "(AND (= t.a 1) (= u.b 2) (= t.a u.b))", "none"},
      {ajtInner, true, false, "none", "none", "(AND (= t.a 1) (= u.b 2) (= t.a u.b))", "none"},
      {ajtInner, false, true, "(= t.a 1)", "(= u.b 2)", "(= t.a u.b)", "none"},
      {ajtCross, false, true, "(= t.a 1)", "(= u.b 2)", "(= t.a u.b)", "none"},
      {ajtLeftOuter, false, true, "none", "(= u.b 2)", "none", "(AND (= t.a 1) (= t.a u.b))"},
      {ajtRightOuter, false, true, "(= t.a 1)", "none", "none", "(AND (= u.b 2) (= t.a u.b))"},
      {ajtFullOuter, false, true, "none", "none", "none", "(AND (= t.a 1) (= u.b 2) (= t.a u.b))"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Join << c.Having << c.JoinOn);
    TFakeAO t, u;
    t.Fields = FT.Fields;
    u.Fields = FU.Fields;
    TFakeAO join(&t, &u, c.Join);
    auto expression = Parse(u"t.a = 1 AND u.b = 2 AND t.a = u.b");
    EXPECT_FALSE(expression->ApplyFilterParts(&join, c.Having, c.JoinOn, false, true));
    EXPECT_EQ(Print(t.FilterExpr()), c.T);
    EXPECT_EQ(Print(u.FilterExpr()), c.U);
    EXPECT_EQ(Print(join.FilterExpr()), c.J);
    EXPECT_EQ(expression->IsEmpty() ? "none" : Print(expression.get()), c.Left);
    for (TFakeAO* ao : {&t, &u, &join})
      if (ao->Filter) ao->Filter->CheckInvariants();
  }
}

// A filter the operator has already keeps its place first; an empty one
// goes.
TEST_F(SurgeryTest, ApplyFilterPartsJoinsExistingFilters) {
  FT.Filter = Parse(u"t.c = 3");
  FU.Filter = Parse(u"");
  TFakeAO join(&FT, &FU, ajtInner);
  auto expression = Parse(u"t.a = 1 AND t.c < 9 AND x.z = 1");
  expression->ApplyFilterParts(&join, false, false, false, true);
  EXPECT_EQ(Print(FT.FilterExpr()), "(AND (= t.c 3) (= t.a 1) (< t.c 9))");
  FT.Filter->CheckInvariants();
  EXPECT_EQ(FU.FilterExpr(), nullptr);
  EXPECT_EQ(join.FilterExpr(), nullptr);
  EXPECT_EQ(Print(expression.get()), "(AND (= x.z 1))");
}

// The root operator of a sub-query takes every conjunct left, also those
// that refer to the outer query (x.z), and says so.
TEST_F(SurgeryTest, ApplyFilterPartsAtTheRootOfASubQuery) {
  auto expression = Parse(u"t.a = 1 AND x.z = 5");
  EXPECT_FALSE(expression->ApplyFilterParts(&FT, false, false, true, false));
  EXPECT_EQ(Print(FT.FilterExpr()), "(= t.a 1)");
  EXPECT_EQ(Print(expression.get()), "(AND (= x.z 5))");
  EXPECT_TRUE(expression->ApplyFilterParts(&FT, false, false, true, true));
  EXPECT_EQ(Print(FT.FilterExpr()), "(AND (= t.a 1) (= x.z 5))");
  EXPECT_TRUE(expression->IsEmpty());
  EXPECT_FALSE(expression->ApplyFilterParts(&FT, false, false, true, true));  // nothing left
}

TEST(ExpressionIncompatible, AStringColumnEqualToALongerConstant) {
  TFakeSession session;
  auto table = std::make_unique<TFakeTable>();
  TADLFieldDef* n = table->Fields.AddCreated();
  n->SetName(u"N");
  n->SetFieldDefDataType(aftInteger, 0);
  TADLFieldDef* s = table->Fields.AddCreated();
  s->SetName(u"S");
  s->SetFieldDefDataType(aftString, 4);
  session.Tables[u"T"] = std::move(table);
  TFakeCursor cursor(&session);
  cursor.SetTableName(u"T");
  cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  const std::pair<std::u16string_view, bool> cases[] = {
      {u"S = 'abcdef'", true},        {u"N = 1 AND S = 'abcdef'", true}, {u"N = 1 AND S = 'abcd'", false},
      {u"S <> 'abcdef'", false},      {u"NOT (S = 'abcdef')", false},    {u"S = 'abcdef' OR N = 1", false},
  };
  for (const auto& [filter, expected] : cases) {
    TADLExpression expression(&session, nullptr);
    expression.ParseForFilter(&cursor, filter, false, false);
    EXPECT_EQ(expression.IsIncompatible(), expected) << rtl::WideToAnsi(filter);
  }
}

}  // namespace
}  // namespace adl::test
