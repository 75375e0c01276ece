// Select-list items as the statements hand them over: deep copies of their
// expressions, and the errors of a bad copy source.
#include "engine/sql/operators/fields.h"

#include <gtest/gtest.h>

#include "engine/expr/expression/expression.h"
#include "support/operator_test_leaf.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {


class TOtherFields : public TADLFields {
public:
  const char* ClassName() const override { return "TOtherFields"; }
};

TEST(Fields, AssignCopiesExpressionsDeeply) {
  TADLFields copy;
  copy.SetCaseInsensitive(true);
  {
    TADLFields source;
    TADLSelectListItem computed;
    computed.IsExpression = true;
    computed.ValueExpr = ParseExpression(u"2 * 21", false).release();
    computed.Pseudonym = u"Answer";
    source.Append(computed);
    TADLSelectListItem column;
    column.TableName = u"t";
    column.FieldName = u"x";
    source.Append(column);
    copy.Assign(&source);
    ASSERT_EQ(copy.ItemCount(), 2);
    EXPECT_NE(copy.Items()[0].ValueExpr, source.Items()[0].ValueExpr);
  }
  // The source and its expressions are gone; the copy's own still work.
  const TADLSelectListItem& item = copy.Items()[0];
  ASSERT_NE(item.ValueExpr, nullptr);
  EXPECT_TRUE(item.ValueExpr->CaseInsensitive());
  EXPECT_EQ(item.ValueExpr->GetValue(true)->AsInteger(), 42);
  EXPECT_EQ(item.Pseudonym, u"Answer");
  EXPECT_EQ(copy.Items()[1].ValueExpr, nullptr);
  EXPECT_EQ(copy.Items()[1].FieldName, u"x");
  copy.Clear();
  EXPECT_EQ(copy.ItemCount(), 0);
}

TEST(Fields, AssignRefusesBadSources) {
  TADLFields fields;
  EXPECT_EQ(CodeOf([&] { fields.Assign(nullptr); }), 12196);
  TOtherFields other;
  const EADLException e = RaisedBy([&] { fields.Assign(&other); });
  EXPECT_EQ(e.NativeError(), 12197);
  EXPECT_NE(e.Message().find(u"Self.ClassName = TADLFields, Source.ClassName = TOtherFields"), std::u16string::npos);
}

}  // namespace
}  // namespace adl::test
