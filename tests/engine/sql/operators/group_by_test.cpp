// The grouping operator over a leaf: groups with NULLs, aggregates, the
// row-count shortcut, empty inputs, HAVING, DISTINCT and the refusals.
#include "engine/sql/operators/ao_group_by.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/fields.h"
#include "support/operator_result_rows.h"
#include "support/operator_test_leaf.h"
#include "support/raised_error.h"

// The cases name only the settings they use; the warning comes back at the
// end, for the files compiled after this one in its batch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// Groups (by G): "A" {7}; NULL {2, NULL, 1}; "a" {1, 3, 1}; "b" {5, NULL}.
const std::vector<TRows> GroupRows = {{"a", "1"},    {"b", "5"}, {"a", "3"}, {"NULL", "2"}, {"NULL", "NULL"},
                                      {"b", "NULL"}, {"A", "7"}, {"a", "1"}, {"NULL", "1"}};

std::unique_ptr<TTestLeafAO> Items(const std::vector<TRows>& rows) {
  return std::make_unique<TTestLeafAO>(u"Items", u"i",
                                       std::vector<TTestColumn>{{u"G", aftString, 10}, {u"X", aftInteger}}, rows);
}

struct TGroupQuery {
  std::vector<std::u16string> GroupBy;
  // A plain name selects a column, anything else is computed.
  std::vector<std::u16string> Select;
  std::u16string Having;
  bool Distinct = false;
};

struct TGroupRun {
  std::unique_ptr<TADLAOGroupBy> Root;
  std::vector<TADLSelectListItem> Items;
  ~TGroupRun() {
    for (TADLSelectListItem& item : Items) delete item.ValueExpr;
  }
};

// Builds and configures the tree as a SELECT would.
std::unique_ptr<TGroupRun> Configure(const std::vector<TRows>& rows, const TGroupQuery& query) {
  auto run = std::make_unique<TGroupRun>();
  TADLFields groupBy;
  for (const std::u16string& name : query.GroupBy) {
    TADLSelectListItem item;
    item.FieldName = name;
    groupBy.Append(item);
  }
  for (const std::u16string& text : query.Select) {
    TADLSelectListItem item;
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 128 && std::isalpha(c); })) {
      item.FieldName = text;
    } else {
      item.IsExpression = true;
      item.ValueExpr = ParseExpression(text, false).release();
    }
    run->Items.push_back(item);
  }
  run->Root = std::make_unique<TADLAOGroupBy>(nullptr, nullptr, Items(rows), &groupBy);
  run->Root->SetResultFields(run->Items, query.Distinct);
  if (!query.Having.empty()) run->Root->SetFilter(ParseExpression(query.Having, true));
  return run;
}

// The result rows, fields joined by "|", sorted: the group order is the
// collation's, not the test's concern.
TRows Grouped(const std::vector<TRows>& rows, const TGroupQuery& query) {
  std::unique_ptr<TGroupRun> run = Configure(rows, query);
  run->Root->Execute(true);
  run->Root->CheckInvariants();
  return ResultRows(*run->Root->ResultDataset(), true);
}

TEST(GroupBy, GroupsAndAggregates) {
  const struct TCase {
    const char* Name;
    bool Empty;
    TGroupQuery Query;
    TRows Rows;
  } cases[] = {
      {"groups, NULLs one group", false,
       {{u"G"}, {u"G", u"COUNT(*)", u"SUM(X)", u"MAX(X)", u"COUNT(DISTINCT X)", u"AVG(X) * 6"}},
       {"A|1|7|7|1|42", "NULL|3|3|2|2|9", "a|3|5|3|2|10", "b|2|5|5|1|30"}},
      {"GROUP_CONCAT per group, each group's own values", false,
       {{u"G"}, {u"G", u"GROUP_CONCAT(X)", u"GROUP_CONCAT(DISTINCT X)"}},
       {"A|7|7", "NULL|1,2|1,2", "a|1,1,3|1,3", "b|5|5"}},
      {"grouping column only", false, {{u"G"}, {u"G"}}, {"A", "NULL", "a", "b"}},
      {"HAVING filters whole groups", false, {{u"G"}, {u"G", u"SUM(X)"}, u"COUNT(*) > 2"}, {"NULL|3", "a|5"}},
      {"DISTINCT over the group rows", false, {{u"G"}, {u"COUNT(*)"}, u"", true}, {"1", "2", "3"}},
      {"without DISTINCT", false, {{u"G"}, {u"COUNT(*)"}}, {"1", "2", "3", "3"}},
      {"COUNT(*)", false, {{}, {u"COUNT(*)"}}, {"9"}},
      {"COUNT(*) + 1", false, {{}, {u"COUNT(*) + 1"}}, {"10"}},
      {"COUNT(*) + SUM(X) reads every row", false, {{}, {u"COUNT(*) + SUM(X)"}}, {"29"}},
      {"COUNT(*) * MAX(X) reads every row", false, {{}, {u"COUNT(*) * MAX(X)"}}, {"63"}},
      {"AVG of integers, NULL left out", false, {{}, {u"AVG(X) * 7"}}, {"20"}},
      {"COUNT(*) with HAVING", false, {{}, {u"COUNT(*)"}, u"COUNT(*) > 9"}, {}},
      {"empty: COUNT(*)", true, {{}, {u"COUNT(*)"}}, {"0"}},
      {"empty: COUNT(*) + 1", true, {{}, {u"COUNT(*) + 1"}}, {"1"}},
      {"empty: MAX", true, {{}, {u"MAX(X)"}}, {"NULL"}},
      {"empty: grouped aggregate gives no group", true, {{u"G"}, {u"G", u"COUNT(*)"}}, {}},
      {"empty: grouped without aggregate", true, {{u"G"}, {u"G"}}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Grouped(c.Empty ? std::vector<TRows>{} : GroupRows, c.Query), c.Rows);
  }
}

// Only a select list whose aggregates are all COUNT(*) takes the row count
// instead of reading the rows.
TEST(GroupBy, RowCountShortcut) {
  const struct {
    std::u16string Item;
    bool Shortcut;
  } cases[] = {{u"COUNT(*)", true}, {u"COUNT(*) + 1", true}, {u"COUNT(*) + SUM(X)", false}, {u"MAX(X)", false}};
  for (const auto& c : cases) {
    std::unique_ptr<TGroupRun> run = Configure(GroupRows, {{}, {c.Item}});
    EXPECT_EQ(run->Root->RecordCountOnly(), c.Shortcut);
  }
  EXPECT_FALSE(Configure(GroupRows, {{}, {u"COUNT(*)", u"COUNT(*) + 1"}})->Root->RecordCountOnly());
  EXPECT_FALSE(Configure(GroupRows, {{u"G"}, {u"COUNT(*)"}})->Root->RecordCountOnly());
}

TEST(GroupBy, Refusals) {
  // A selected column outside the grouping list, also without one.
  for (const TGroupQuery& query :
       {TGroupQuery{{u"G"}, {u"X", u"COUNT(*)"}}, TGroupQuery{{}, {u"G", u"MAX(X)"}}}) {
    const EADLException e = RaisedBy([&] { Configure(GroupRows, query); });
    EXPECT_EQ(e.NativeError(), 10342);
    EXPECT_NE(e.Message().find(u"Field is not included in GROUP BY list"), std::u16string::npos);
  }
  const EADLException e = RaisedBy([&] { Configure(GroupRows, {{u"Nope"}, {u"COUNT(*)"}}); });
  EXPECT_EQ(e.NativeError(), 10343);
  EXPECT_NE(e.Message().find(u"FieldName = 'Nope', i = 0, FieldExists = 0"), std::u16string::npos);
}

}  // namespace
}  // namespace adl::test

#pragma GCC diagnostic pop
