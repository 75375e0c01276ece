// The operator base without materialising: name lookup through a tree,
// result columns from a select list, reading fields (errors, outer-join
// NULLs, the all-NULL row of an empty grouping) and ORDER BY resolution.
#include "engine/sql/operators/ao.h"

#include <gtest/gtest.h>

#include "engine/core/text/wide_string_list.h"
#include "engine/expr/expression/expression.h"
#include "support/raised_error.h"
#include "support/operator_test_leaf.h"

namespace adl::test {
namespace {


// Checks how an operator over a two-row leaf finds fields, builds its result columns, reads values
// and resolves sort keys, without executing anything. Small helpers build select-list items and
// the leaf; a test wraps the leaf in a pass-through operator and, except for plain name lookup,
// calls SetResultFields before it reads values or sets an order. Field numbers run through the
// leaf's columns first (Id 0, Title 1, N 2), and computed items follow from 3. Result positions
// are separate: they map to field numbers through ResultFieldsOrder.
TADLSelectListItem Column(std::u16string table, std::u16string name, std::u16string alias = u"") {
  TADLSelectListItem item;
  item.TableName = std::move(table);
  item.FieldName = std::move(name);
  item.Pseudonym = std::move(alias);
  return item;
}
TADLSelectListItem Star(std::u16string table = u"") {
  TADLSelectListItem item;
  item.TableName = std::move(table);
  item.AllFields = true;
  return item;
}
// The parsed expression is released into a raw pointer, so the item owns nothing by itself: either
// SetResultFields takes the expression over, or TItems deletes it.
TADLSelectListItem Computed(std::u16string_view text, std::u16string alias = u"") {
  TADLSelectListItem item;
  item.IsExpression = true;
  item.ValueExpr = ParseExpression(text, false).release();
  item.Pseudonym = std::move(alias);
  return item;
}

// Frees the expressions of items an operator did not take over.
struct TItems {
  std::vector<TADLSelectListItem> List;
  ~TItems() {
    // Entries an operator took over have been set to null, and deleting null does nothing, so
    // nothing is freed twice.
    for (TADLSelectListItem& item : List) delete item.ValueExpr;
  }
};

// The text "NULL" in a row becomes a NULL value, which the second row uses for Title and N. Each
// call builds a new leaf, because the operator takes ownership of it.
std::unique_ptr<TTestLeafAO> Leaf() {
  return std::make_unique<TTestLeafAO>(u"Entries", u"e",
                                       std::vector<TTestColumn>{{u"Id", aftInteger}, {u"Title", aftString, 20}, {u"N", aftInteger}},
                                       std::vector<std::vector<std::string>>{{"1", "abc", "5"}, {"2", "NULL", "NULL"}});
}

// Walks the whole order list, so columns added only for ORDER BY would appear too;
// ResultFieldCount leaves those out.
std::vector<std::u16string> ResultNames(const TADLAO& ao) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < ao.ResultFieldsOrder().ItemCount; ++i)
    names.push_back(ao.GetResultFieldName(ao.ResultFieldsOrder().Items[static_cast<std::size_t>(i)]));
  return names;
}

TEST(OperatorFields, NamesAreFoundIgnoringCaseByTableNameOrAlias) {
  TTestPassAO root(Leaf());
  struct TCase {
    std::u16string_view Field, Table;
    int32_t Count;
  } cases[] = {
      {u"title", u"", 1}, {u"TITLE", u"ENTRIES", 1}, {u"Title", u"E", 1},
      {u"Title", u"Other", 0}, {u"Missing", u"", 0}, {u"*", u"", 3}, {u"*", u"e", 3}, {u"*", u"x", 0},
  };
  for (const TCase& c : cases) {
    TADLIntegerArray numbers(0, 10, 100);
    EXPECT_EQ(root.FieldExists(c.Field, c.Table, false, &numbers, false), c.Count)
        << rtl::WideToUtf8(std::u16string(c.Field)) << " " << rtl::WideToUtf8(std::u16string(c.Table));
    EXPECT_EQ(numbers.ItemCount, c.Count);
  }
  // Unhiding reaches the child's field and the parent's link, or only the
  // child's with unhideChildrenOnly (as a column reference binds).
  TADLIntegerArray numbers(0, 10, 100);
  // The children-only call has to come first: the full call also unhides the parent's link, after
  // which the check that it is still hidden could not hold.
  root.FieldExists(u"N", u"", true, &numbers, true);
  EXPECT_FALSE(root.Left()->FieldLink(2).IsHidden);
  EXPECT_TRUE(root.FieldLink(2).IsHidden);
  root.FieldExists(u"N", u"", true, &numbers, false);
  EXPECT_FALSE(root.FieldLink(2).IsHidden);
}

TEST(OperatorFields, ResultColumnsFromTheSelectList) {
  TTestPassAO root(Leaf());
  // Gives seven columns: title, Again, the unnamed expression, three from the star (Id, Title, N)
  // and Next.
  TItems items{{Column(u"", u"title"), Column(u"e", u"Title", u"Again"), Computed(u"Id * 10"), Star(), Computed(u"N + 1", u"Next")}};
  root.SetResultFields(items.List, true);
  root.CheckInvariants();
  // The field selected twice is two columns; "*" leaves out the computed
  // columns listed beside it; a computed item without alias gets a name.
  const std::vector<std::u16string> names = ResultNames(root);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[0], u"title");
  EXPECT_EQ(names[1], u"Again");
  // Only the prefix of the generated name is compared, so the rest of it may change freely.
  EXPECT_EQ(names[2].substr(0, 4), u"Expr");
  EXPECT_EQ((std::vector<std::u16string>(names.begin() + 3, names.end())),
            (std::vector<std::u16string>{u"Id", u"Title", u"N", u"Next"}));
  EXPECT_EQ(root.ResultFieldCount(), 7);
  EXPECT_TRUE(root.DistinctApplied());
  EXPECT_EQ(items.List[2].ValueExpr, nullptr);  // taken over
  EXPECT_NE(root.GetFieldType(root.ResultFieldsOrder().Items[2]), aftUnknown);
  EXPECT_FALSE(root.FieldLink(root.ResultFieldsOrder().Items[0]).IsHidden);

  TTestPassAO other(Leaf());
  TItems missing{{Column(u"", u"Nope")}};
  const EADLException e = RaisedBy([&] { other.SetResultFields(missing.List, false); });
  EXPECT_EQ(e.NativeError(), 10305);
  EXPECT_NE(e.Message().find(u"Cannot find field Nope"), std::u16string::npos);
}

TEST(OperatorFields, EmptySelectListMakesEveryFieldAColumn) {
  TTestPassAO root(Leaf());
  root.SetResultFields({}, false);
  EXPECT_EQ(ResultNames(root), (std::vector<std::u16string>{u"Id", u"Title", u"N"}));
}

TEST(OperatorFields, ReadingFields) {
  TTestPassAO root(Leaf());
  // Id and N are not selected themselves, yet Sum can read them: 1 + 5 = 6 in the first row. Sum
  // becomes field 3.
  TItems items{{Column(u"", u"Title"), Computed(u"Id + N", u"Sum")}};
  root.SetResultFields(items.List, false);
  root.First();
  TADLVariant value;
  root.GetFieldValue(value, 1, true, false);
  EXPECT_EQ(value.AsString(), "abc");
  root.GetFieldValue(value, 3, true, false);
  EXPECT_EQ(value.AsInteger(), 6);
  // An outer join's absent side reads NULL, computed fields still compute.
  root.SetLeftAONull(true);
  root.GetFieldValue(value, 1, true, false);
  EXPECT_TRUE(value.IsNull());
  root.SetLeftAONull(false);
  // The all-NULL row of a grouping over no rows: only aggregates compute.
  root.SetAllFieldsNull(true);
  // The row still holds 1 and 5, but Sum contains no aggregate and so reads NULL while the flag is
  // set.
  root.GetFieldValue(value, 3, true, false);
  EXPECT_TRUE(value.IsNull());
  root.SetAllFieldsNull(false);
  // Both NULL flags are cleared by now, so the NULL read next comes from the second row's own
  // Title.
  root.Next();
  root.GetFieldValue(value, 1, true, false);
  EXPECT_TRUE(value.IsNull());

  // Valid numbers here are 0 to 3, so 4 and -1 are the nearest ones outside on either side.
  EXPECT_EQ(CodeOf([&] { root.GetFieldValue(value, 4, true, false); }), 10307);
  EXPECT_EQ(CodeOf([&] { root.GetFieldValue(value, -1, true, false); }), 10307);
  // Id was not selected and stays hidden; reading it raises unless the last argument is true, as
  // the call further down shows.
  const EADLException hidden = RaisedBy([&] { root.GetFieldValue(value, 0, true, false); });
  EXPECT_EQ(hidden.NativeError(), 10310);
  EXPECT_NE(hidden.Message().find(u"field name = Id"), std::u16string::npos);
  EXPECT_NO_THROW(root.GetFieldValue(value, 0, true, true));
  EXPECT_EQ(CodeOf([&] { root.GetFieldName(9, false); }), 10306);
  EXPECT_EQ(CodeOf([&] { root.GetFieldType(9); }), 10376);
  EXPECT_EQ(CodeOf([&] { root.GetFieldSize(9); }), 10377);
  EXPECT_EQ(CodeOf([&] { root.GetFieldPrecision(-1); }), 10378);
  // Unlike the accessors above, this one answers an unknown number with an empty name instead of
  // raising.
  EXPECT_EQ(root.GetResultFieldName(9), u"");
  EXPECT_EQ(root.GetFieldName(1, false), u"Title");
}

TEST(OperatorFields, OrderByResolution) {
  TTestPassAO root(Leaf());
  TItems items{{Column(u"", u"Id"), Column(u"", u"Title", u"T"), Column(u"", u"Id")}};
  root.SetResultFields(items.List, false);
  // By position, by alias, and by a column the select list does not name:
  // that one follows the visible columns.
  const TADLSortSpecification specs[] = {
      {u"", u"", 2, true, false}, {u"", u"N", -1, false, true}, {u"", u"T", -1, false, false}};
  root.SetOrderBy(specs, u"");
  root.CheckInvariants();
  EXPECT_EQ(root.ResultFieldCount(), 3);
  // N is appended as a fourth entry, while ResultFieldCount stays at the three selected columns.
  EXPECT_EQ(root.ResultFieldsOrder().ItemCount, 4);
  EXPECT_FALSE(root.FieldLink(2).IsHidden);
  const TADLWideStringList& names = *root.ResultIndexFieldsList();
  EXPECT_EQ(names.Text(), u"T\r\nN\r\nT\r\n");
  EXPECT_EQ(root.ResultIndexAscDescFieldsList()->Text(), u"DESC\r\nASC\r\nASC\r\n");
  EXPECT_EQ(root.ResultIndexCaseInsFieldsList()->Text(), u"CASE\r\nNO_CASE\r\nCASE\r\n");

  // Position 4 is one past the three columns; the message reports it counted from zero, as 3.
  const TADLSortSpecification fourth[] = {{u"", u"", 4, false, false}};
  TTestPassAO three(Leaf());
  TItems list{{Column(u"", u"Id"), Column(u"", u"Title"), Column(u"", u"N")}};
  three.SetResultFields(list.List, false);
  const EADLException e = RaisedBy([&] { three.SetOrderBy(fourth, u""); });
  EXPECT_EQ(e.NativeError(), 11666);
  EXPECT_NE(e.Message().find(u"FieldNo = 3, number of fields = 3"), std::u16string::npos);
  const TADLSortSpecification missing[] = {{u"", u"Nope", -1, false, false}};
  const EADLException m = RaisedBy([&] { three.SetOrderBy(missing, u""); });
  EXPECT_EQ(m.NativeError(), 30195);
  EXPECT_NE(m.Message().find(u"Column 'Nope' from ORDER BY clause not found"), std::u16string::npos);

  // On a grouping node an ORDER BY-only column stays hidden.
  TTestPassAO grouping(Leaf(), true);
  TItems one{{Column(u"", u"Id")}};
  grouping.SetResultFields(one.List, false);
  const TADLSortSpecification byN[] = {{u"", u"N", -1, false, false}};
  grouping.SetOrderBy(byN, u"");
  EXPECT_TRUE(grouping.FieldLink(2).IsHidden);
  // Id and N both stand in the order list, although N is hidden.
  EXPECT_EQ(grouping.ResultFieldsOrder().ItemCount, 2);
}

}  // namespace
}  // namespace adl::test
