/*
 * Parses filter and value expressions and checks the resulting tree, its evaluation against one
 * record, and its answers to questions about its shape. The fixture supplies a session holding
 * table T, a cursor opened on it and one record buffer, which the tests fill field by field. An
 * expression is parsed first, bound to the cursor (ParseForFilter is given it, value expressions
 * need AssignCursor), then given the buffer, and evaluated last. Tests that ask about structure
 * alone stop after parsing. Errors are compared by their native code.
 */
#include "engine/expr/expression/expression.h"

#include <gtest/gtest.h>

#include "engine/expr/expression/expressions.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/logical_node.h"
#include "support/fake_cursor.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

// Table T: N integer, S string(10), W wide string(10), B logical; one record
// buffer, every field NULL until set.
class ExpressionTest : public ::testing::Test {
protected:
  // These are field numbers, so their order must match the AddField calls in SetUp. Set passes
  // them straight to the cursor.
  enum { N, S, W, B };

  void SetUp() override {
    auto table = std::make_unique<TFakeTable>();
    AddField(table->Fields, u"N", aftInteger, 0);
    AddField(table->Fields, u"S", aftString, 10);
    AddField(table->Fields, u"W", aftWideString, 10);
    AddField(table->Fields, u"B", aftBoolean, 0);
    // The cursor opens the table by name through the session, so the table has to be registered
    // first. The record buffer comes after opening, when the cursor knows its fields.
    FSession.Tables[u"T"] = std::move(table);
    FCursor.SetTableName(u"T");
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FBuffer = FCursor.AllocateRecordBuffer();
    FCursor.InternalInitRecord(FBuffer, false);
    FCursor.SetCurrentRecordBuffer(FBuffer);
  }
  void TearDown() override { FCursor.FreeRecordBuffer(FBuffer); }

  static void AddField(TADLFieldDefs& defs, std::u16string_view name, TADLAdvancedFieldType type, int32_t size) {
    TADLFieldDef* field = defs.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
  }
  void Set(int32_t fieldNo, const TADLVariant& value) { FCursor.SetFieldValue(value, fieldNo, true, FBuffer); }

  // The filter's result on the current buffer.
  bool Filter(std::u16string_view filter) {
    // Each call parses afresh, so the result depends on the text and on what the buffer holds at
    // that moment. The buffer is assigned before GetResult because the column nodes read their
    // values from it.
    TADLExpression expression(&FSession, nullptr);
    expression.ParseForFilter(&FCursor, filter, false, false);
    expression.AssignCursorBuffer(FBuffer);
    return expression.GetResult();
  }

  // Declared before the cursor, which keeps working with its address. Members are destroyed in
  // reverse order, so the session outlives the cursor.
  TFakeSession FSession;
  TFakeCursor FCursor{&FSession};
  uint8_t* FBuffer = nullptr;
};

TEST_F(ExpressionTest, ParseForFilterUsesTheFirstCommandOnly) {
  TADLExpression expression(&FSession, nullptr);
  // Empty text, blanks and a lone comment all contain no command, and all raise the same code.
  for (std::u16string_view blank : {u"", u"   ", u"-- nothing\n"})
    EXPECT_EQ(CodeOf([&] { expression.ParseForFilter(&FCursor, blank, false, false); }), 30119);
  // The semicolon ends the first command. S is NULL in the record, so the true result below also
  // shows that the second comparison takes no part.
  expression.ParseForFilter(&FCursor, u"N = 1; S = 'x'", true, false);
  EXPECT_EQ(expression.RootExprNode()->ChildrenCount(), 2);
  EXPECT_TRUE(expression.CaseInsensitive());
  TADLVariant one;
  one.SetAsInteger(1);
  Set(N, one);
  expression.AssignCursorBuffer(FBuffer);
  EXPECT_TRUE(expression.GetResult());
}

TEST_F(ExpressionTest, EndOfCommandCodes) {
  TADLLexer lexer(u"N", nullptr);
  lexer.GetNextCommand();
  TADLExpression expression(nullptr, nullptr);
  expression.ParseForValueExpression(lexer);  // uses the only token
  // With the lexer at the end of its command, each parse method reports its own code, so a caller
  // can tell a missing condition from a missing value.
  EXPECT_EQ(CodeOf([&] { expression.ParseForBooleanExpression(lexer); }), 30118);
  EXPECT_EQ(CodeOf([&] { expression.ParseForValueExpression(lexer); }), 30136);
  EXPECT_TRUE(expression.IsEmpty());  // a failed parse leaves no tree
}

TEST_F(ExpressionTest, OrBetweenStringColumnsConcatenates) {
  // One operand is 8-bit text and the other wide, so the concatenation has to bring the two widths
  // together.
  TADLVariant text;
  text.SetAsString("ab");
  Set(S, text);
  text.SetAsWideString(u"cd");
  Set(W, text);
  // "||" keeps the level of OR: the concatenation is parenthesised.
  EXPECT_TRUE(Filter(u"(S || W) = 'abcd'"));
  // "+" binds tighter than "=", so no parentheses are needed here: 'ab' + 'x' is compared with
  // 'abx'.
  EXPECT_TRUE(Filter(u"S + 'x' = 'abx'"));
}

TEST_F(ExpressionTest, IsTrueAndIsFalseTestForTheValue) {
  // For NULL the two plain tests are false and the two negated ones true. None of the four gives
  // an unknown result, which sets them apart from a comparison with "=".
  struct TCase {
    int Value;  // -1 NULL
    bool IsTrue, IsNotTrue, IsFalse, IsNotFalse;
  } cases[] = {{1, true, false, false, true}, {0, false, true, true, false}, {-1, false, true, false, true}};
  for (const TCase& c : cases) {
    TADLVariant value;
    if (c.Value < 0)
      value.SetNull(bftLogical);
    else
      value.SetAsBoolean(c.Value == 1);
    Set(B, value);
    EXPECT_EQ(Filter(u"B IS TRUE"), c.IsTrue) << c.Value;
    EXPECT_EQ(Filter(u"B IS NOT TRUE"), c.IsNotTrue) << c.Value;
    EXPECT_EQ(Filter(u"B IS FALSE"), c.IsFalse) << c.Value;
    EXPECT_EQ(Filter(u"B IS NOT FALSE"), c.IsNotFalse) << c.Value;
  }
}

TEST_F(ExpressionTest, MoveAndNodesToRootFlattensConjunctions) {
  TADLExpression expression(&FSession, nullptr);
  // The text nests conjunctions three deep, yet after parsing the five comparisons hang directly
  // under one AND.
  expression.ParseForFilter(&FCursor, u"(N = 1 AND N = 2) AND (N = 3 AND (N = 4 AND N = 5))", false, false);
  TADLExprNode* root = expression.RootExprNode();
  ASSERT_EQ(root->ChildrenCount(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(root->Child(i)->Operator(), doEQ);
  // Dissolved conjunctions append their parts at the end.
  expression.ParseForFilter(&FCursor, u"N = 1 AND (N = 2 AND N = 3) AND N = 4", false, false);
  root = expression.RootExprNode();
  ASSERT_EQ(root->ChildrenCount(), 4);
  // N = 1 and N = 4 stay where they were. The inner AND is taken out and its parts 2 and 3 go to
  // the end, so the order is 1, 4, 2, 3 and not that of the text.
  const int32_t order[] = {1, 4, 2, 3};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(root->Child(i)->Child(1)->Value().AsInteger(), order[i]);
  expression.CheckInvariants();
}

TEST_F(ExpressionTest, GetValueGivesASeparateFalseForNull) {
  TADLLexer lexer(u"N + 1", nullptr);
  lexer.GetNextCommand();
  TADLExpression expression(&FSession, nullptr);
  expression.ParseForValueExpression(lexer);
  expression.AssignCursor(&FCursor);
  expression.AssignCursorBuffer(FBuffer);
  // N is NULL, so N + 1 is NULL too. Passing false asks for a logical false in its place,
  // delivered in a variant apart from the tree so that the root's own value is not overwritten.
  TADLVariant* asFalse = expression.GetValue(false);
  ASSERT_NE(asFalse, nullptr);
  EXPECT_FALSE(asFalse->IsNull());
  EXPECT_FALSE(asFalse->AsBoolean());
  EXPECT_TRUE(expression.RootExprNode()->Value().IsNull());  // the tree keeps its NULL
  TADLVariant* asNull = expression.GetValue(true);
  // With true the caller gets the address of the root node's own variant, not a copy.
  EXPECT_EQ(asNull, &expression.RootExprNode()->Value());
  EXPECT_TRUE(asNull->IsNull());
  TADLVariant two;
  two.SetAsInteger(2);
  Set(N, two);
  expression.AssignCursorBuffer(FBuffer);
  // A value that is not NULL comes through unchanged, whichever argument is passed: 2 + 1 = 3.
  EXPECT_EQ(expression.GetValue(false)->AsInteger(), 3);
}

TEST_F(ExpressionTest, EmptyExpressionAnswersDefaults) {
  TADLExpression expression(&FSession, nullptr);
  // Without a tree GetResult raises, while GetValue returns a null pointer that the caller has to
  // test for.
  EXPECT_EQ(CodeOf([&] { expression.GetResult(); }), 30110);
  EXPECT_EQ(expression.GetValue(false), nullptr);
  EXPECT_EQ(expression.GetDataType(), aftUnknown);
  EXPECT_FALSE(expression.IsAggregated());
  EXPECT_FALSE(expression.IsCountAllOnly());
  std::u16string table, field;
  EXPECT_EQ(CodeOf([&] { expression.GetFieldInfo(table, field); }), 30198);
}

// Whether a select item's value follows from the row count alone.
TEST(ExpressionAggregates, CountAllAggregatesOnly) {
  // CountAll asks whether COUNT(*) occurs at all, CountAllOnly whether it is the whole expression,
  // and CountAllAggregatesOnly whether it is the sole kind of aggregate present. Over 5 rows
  // COUNT(*) + 1 is 6 without reading a column, but COUNT(*) * MAX(N) needs N. N + 1 has no
  // aggregate and answers false to all three.
  struct TCase {
    std::u16string_view Text;
    bool CountAll, CountAllOnly, CountAllAggregatesOnly;
  } cases[] = {
      {u"COUNT(*)", true, true, true},       {u"COUNT(*) + 1", true, false, true},
      {u"COUNT(*) + SUM(N)", true, false, false}, {u"COUNT(*) * MAX(N)", true, false, false},
      {u"MAX(N)", false, false, false},      {u"N + 1", false, false, false},
  };
  for (const TCase& c : cases) {
    // No session and no cursor: these answers come from the shape of the tree, so N can stay
    // unbound.
    TADLExpression expression(nullptr, nullptr);
    TADLLexer lexer(c.Text, nullptr);
    lexer.GetNextCommand();
    expression.ParseForValueExpression(lexer);
    SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
    EXPECT_EQ(expression.IsCountAll(), c.CountAll);
    EXPECT_EQ(expression.IsCountAllOnly(), c.CountAllOnly);
    EXPECT_EQ(expression.IsCountAllAggregatesOnly(), c.CountAllAggregatesOnly);
  }
}

TEST_F(ExpressionTest, TreeQuestions) {
  TADLExpression expression(&FSession, nullptr);
  // A bare column is accepted as a filter, which makes this a short way to get a one-node tree.
  // Each later parse replaces the tree before it.
  expression.ParseForFilter(&FCursor, u"T.N", false, false);
  EXPECT_TRUE(expression.IsField());
  EXPECT_FALSE(expression.IsConst());
  std::u16string table, field;
  expression.GetFieldInfo(table, field);
  EXPECT_EQ(table, u"T");
  EXPECT_EQ(field, u"N");
  EXPECT_EQ(expression.GetDataType(), aftInteger);
  expression.ParseForFilter(&FCursor, u"NULL", false, false);
  EXPECT_TRUE(expression.IsNullConst());
  expression.ParseForFilter(&FCursor, u"''", false, false);
  EXPECT_TRUE(expression.IsNullConst());  // empty strings are NULL
  expression.ParseForFilter(&FCursor, u"'x'", false, false);
  EXPECT_TRUE(expression.IsConst());
  EXPECT_FALSE(expression.IsNullConst());
}

TEST_F(ExpressionTest, AssignAndTheExpressionList) {
  TADLExpression source(&FSession, nullptr);
  source.SetTrueFalseNullLogic(false);
  source.ParseForFilter(&FCursor, u"N = 1 OR S = 'a'", true, false);
  TADLExpressions list;
  list.AddCreated(nullptr, nullptr)->Assign(source, true);
  // The second argument decides whether the tree is copied. The session and the settings come
  // across either way, as the checks on entry 1 show.
  list.AddCreated(nullptr, nullptr)->Assign(source, false);
  // The copy has nodes of its own, so changing or freeing one tree leaves the other alone.
  EXPECT_NE(list.GetValue(0)->RootExprNode(), source.RootExprNode());
  EXPECT_EQ(list.GetValue(0)->RootExprNode()->ChildrenCount(), 2);
  list.GetValue(0)->CheckInvariants();  // the copy belongs to its new expression
  EXPECT_TRUE(list.GetValue(1)->IsEmpty());
  EXPECT_EQ(list.GetValue(1)->Session(), &FSession);
  EXPECT_TRUE(list.GetValue(1)->CaseInsensitive());
  EXPECT_FALSE(list.GetValue(1)->TrueFalseNullLogic());
  TADLExpressions copy;
  copy.Assign(&list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetValue(0)->RootExprNode()->ChildrenCount(), 2);
  EXPECT_EQ(CodeOf([&] { copy.Assign(nullptr); }), 12094);
}

}  // namespace
}  // namespace adl::test
