// The variable and call nodes on their own: a variable at a position of the
// expression's parameters (as a prepared Locate uses it), the codes for a
// missing parent, list or position, copies of both node kinds, and a call
// whose function is not in the catalogue.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/expressions.h"
#include "engine/expr/seams/sql_nodes.h"
#include "engine/sql/nodes/stored_function_node.h"
#include "engine/sql/nodes/variable_node.h"
#include "support/function_session.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

TEST(StoredFunctionNodes, VariablesReadTheirPosition) {
  TADLSQLParams params;
  // Two entries make 0 and 1 the valid positions; the expression is given only a pointer to this
  // list.
  params.AddCreated()->SetAsInteger(7);
  params.AddCreated()->SetAsWideString(u"key");
  TADLExpression expression(nullptr, &params);
  // The name is empty, so position 1 alone picks the entry, the second one, holding "key".
  std::unique_ptr<TADLExprNode> second = SQLNodeFactory().CreateVariableNode(&expression, u"", nullptr, 1);
  EXPECT_EQ(second->GetDataValue(), params.GetValue(1));  // the live entry
  EXPECT_EQ(second->GetDataType(), params.GetValue(1)->AdvDataType());
  // The copy yields the very same entry pointer, so it carries the position over and does not
  // duplicate the value.
  std::unique_ptr<TADLExprNode> copy = second->MakeCopy(&expression);
  EXPECT_EQ(copy->GetDataValue(), params.GetValue(1));

  // Position 2 is one past the last entry. Value and size each raise their own code, while the
  // type answers aftUnknown without raising.
  std::unique_ptr<TADLExprNode> outside = SQLNodeFactory().CreateVariableNode(&expression, u"x", nullptr, 2);
  EXPECT_EQ(CodeOf([&] { outside->GetDataValue(); }), 12121);
  EXPECT_EQ(CodeOf([&] { outside->GetDataSize(); }), 12129);
  EXPECT_EQ(outside->GetDataType(), aftUnknown);
  // The node made earlier notices the change, because it reaches the list through its parent at
  // each call.
  expression.SetLocalParams(nullptr);
  EXPECT_EQ(CodeOf([&] { second->GetDataValue(); }), 12123);
  EXPECT_EQ(CodeOf([&] { second->GetDataSize(); }), 12128);
  // With no parent even the type raises, unlike the bad position above; telling a session variable
  // needs no parent.
  TADLExprNodeVariable orphan(nullptr, u"@v", nullptr, -1);
  EXPECT_TRUE(orphan.IsSessionVar());
  EXPECT_EQ(CodeOf([&] { orphan.GetDataValue(); }), 12120);
  EXPECT_EQ(CodeOf([&] { orphan.GetDataType(); }), 12124);
  EXPECT_EQ(CodeOf([&] { orphan.GetDataSize(); }), 12125);
}

TEST(StoredFunctionNodes, ACallOfAMissingFunction) {
  // Declared first, so it is destroyed last: the expression and the argument list are given
  // pointers to its session.
  test::TFunctionSession database("FUNCNODES");
  TADLExpression expression(&database.Session, nullptr);
  auto arguments = std::make_unique<TADLExpressions>();
  arguments->AddCreated(&database.Session, nullptr);
  std::unique_ptr<TADLExprNode> call =
      SQLNodeFactory().CreateStoredFunctionNode(&expression, u"nosuch", std::move(arguments));
  // Creating the node with an unknown name raised nothing; the failure comes when the call is
  // asked for something, with a separate code for each question.
  EXPECT_EQ(CodeOf([&] { call->GetDataValue(); }), 12472);
  EXPECT_EQ(CodeOf([&] { call->GetDataType(); }), 12473);
  EXPECT_EQ(CodeOf([&] { call->GetDataSize(); }), 12474);
  // An unresolved call can still be copied, taking its name and its one argument along.
  std::unique_ptr<TADLExprNode> copy = call->MakeCopy(&expression);
  auto& copied = static_cast<TADLExprNodeStoredFunction&>(*copy);
  EXPECT_EQ(copied.StoredFunctionName(), u"nosuch");
  ASSERT_NE(copied.Params(), nullptr);
  EXPECT_EQ(copied.Params()->Count(), 1);
  // A missing parent has its own code, distinct from the 12472 of a missing function.
  TADLExprNodeStoredFunction orphan(nullptr, u"f", nullptr);
  EXPECT_EQ(CodeOf([&] { orphan.GetDataValue(); }), 12122);
}

}  // namespace
}  // namespace adl
