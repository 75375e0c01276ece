// Operator trees materialised into result tables: TOP, DISTINCT, ORDER BY,
// column names, SELECT INTO, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/colliding_hash_texts.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/ao.h"
#include "rtl/collections/string_list.h"
#include "support/raised_error.h"
#include "support/operator_result_rows.h"
#include "support/operator_test_leaf.h"

// The cases name only the settings they use; the warning comes back at the
// end, for the files compiled after this one in its batch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;


// Ids 1..9: NULLs, duplicates of whole rows (3 of 1, 7 of 4, 9 of 2),
// "abc" beside "ABC", and rows 5 and 6 equal but for two texts that
// collide under the value hash.
std::unique_ptr<TTestLeafAO> Entries() {
  const auto [first, second] = CollidingTexts();
  return std::make_unique<TTestLeafAO>(
      u"Entries", u"e",
      std::vector<TTestColumn>{{u"Id", aftAutoIncInteger}, {u"K", aftInteger}, {u"S", aftString, 40}, {u"M", aftMemo}},
      std::vector<TRows>{{"1", "3", "abc", "memo a"},
                         {"2", "1", "ABC", "memo b"},
                         {"3", "3", "abc", "memo a"},
                         {"4", "NULL", "NULL", "NULL"},
                         {"5", "2", first, "m"},
                         {"6", "2", second, "m"},
                         {"7", "NULL", "NULL", "NULL"},
                         {"8", "5", "xyz", "memo c"},
                         {"9", "1", "ABC", "memo b"}});
}

TADLSelectListItem NamedColumn(std::u16string name, std::u16string alias = u"") {
  TADLSelectListItem item;
  item.FieldName = std::move(name);
  item.Pseudonym = std::move(alias);
  return item;
}

// What a statement would configure on the root, in the statement's order.
struct TQuery {
  std::vector<std::u16string> Columns;  // "*" for all
  bool Distinct = false;
  int32_t FirstRowNo = -2;  // -2: no TOP
  int32_t TopRowCount = -1;
  std::vector<TADLSortSpecification> OrderBy;
  std::u16string Where;
  std::u16string Into;
};

void Configure(TADLAO& root, const TQuery& query) {
  if (query.FirstRowNo != -2) root.SetTopRowCount(query.FirstRowNo, query.TopRowCount);
  std::vector<TADLSelectListItem> items;
  for (const std::u16string& name : query.Columns) {
    TADLSelectListItem item = NamedColumn(name);
    item.AllFields = name == u"*";
    items.push_back(item);
  }
  root.SetResultFields(items, query.Distinct);
  if (!query.OrderBy.empty()) root.SetOrderBy(query.OrderBy, u"");
  if (!query.Where.empty()) root.SetFilter(ParseExpression(query.Where, true));
  if (!query.Into.empty()) root.SetResultTable(true, query.Into, "");
}

TADLSortSpecification By(std::u16string name, bool descending = false, bool caseInsensitive = false) {
  return {u"", std::move(name), -1, descending, caseInsensitive};
}

TEST(Materialization, TreeToRows) {
  const auto [first, second] = CollidingTexts();
  const struct TCase {
    const char* Name;
    TQuery Query;
    TRows Rows;
  } cases[] = {
      {"all rows in input order", {.Columns = {u"Id", u"K"}},
       {"1|3", "2|1", "3|3", "4|NULL", "5|2", "6|2", "7|NULL", "8|5", "9|1"}},
      {"TOP 0", {.Columns = {u"Id"}, .FirstRowNo = -1, .TopRowCount = 0}, {}},
      {"TOP 0 sorted", {.Columns = {u"Id"}, .FirstRowNo = -1, .TopRowCount = 0, .OrderBy = {By(u"Id", true)}}, {}},
      {"TOP 5", {.Columns = {u"Id"}, .FirstRowNo = -1, .TopRowCount = 5}, {"1", "2", "3", "4", "5"}},
      {"TOP 5, 3", {.Columns = {u"Id"}, .FirstRowNo = 3, .TopRowCount = 5}, {"3", "4", "5", "6", "7"}},
      {"TOP 5 sorted", {.Columns = {u"Id"}, .FirstRowNo = -1, .TopRowCount = 5, .OrderBy = {By(u"Id", true)}},
       {"9", "8", "7", "6", "5"}},
      {"TOP 5, 3 sorted", {.Columns = {u"Id"}, .FirstRowNo = 3, .TopRowCount = 5, .OrderBy = {By(u"Id", true)}},
       {"7", "6", "5", "4", "3"}},
      {"first row past the end", {.Columns = {u"Id"}, .FirstRowNo = 20, .TopRowCount = 5}, {}},
      {"first row past the end, sorted",
       {.Columns = {u"Id"}, .FirstRowNo = 20, .TopRowCount = 5, .OrderBy = {By(u"Id")}}, {}},
      {"DISTINCT keeps the colliding pair", {.Columns = {u"K", u"S"}, .Distinct = true},
       {"3|abc", "1|ABC", "NULL|NULL", "2|" + first, "2|" + second, "5|xyz"}},
      {"DISTINCT over a BLOB", {.Columns = {u"M"}, .Distinct = true}, {"memo a", "memo b", "NULL", "m", "memo c"}},
      {"a BLOB column as its table holds it", {.Columns = {u"Id", u"M"}},
       {"1|memo a", "2|memo b", "3|memo a", "4|NULL", "5|m", "6|m", "7|NULL", "8|memo c", "9|memo b"}},
      // Row 1 is skipped by the first row number; its duplicate (row 3) is
      // not added in its place.
      {"DISTINCT with TOP 2, 2", {.Columns = {u"K", u"S"}, .Distinct = true, .FirstRowNo = 2, .TopRowCount = 2},
       {"1|ABC", "NULL|NULL"}},
      {"DISTINCT with a hidden ORDER BY column", {.Columns = {u"S"}, .Distinct = true, .OrderBy = {By(u"Id", true)}},
       {"xyz", second, first, "NULL", "ABC", "abc"}},
      {"case-insensitive descending key", {.Columns = {u"S", u"Id"}, .OrderBy = {By(u"S", true, true), By(u"Id")}},
       {"xyz|8", first + "|5", second + "|6", "abc|1", "ABC|2", "abc|3", "ABC|9", "NULL|4", "NULL|7"}},
      {"filter per row", {.Columns = {u"Id"}, .Where = u"K >= 3"}, {"1", "3", "8"}},
      // Rows of equal keys keep the order they came in.
      {"ties in input order", {.Columns = {u"Id", u"K"}, .OrderBy = {By(u"K", true)}},
       {"8|5", "1|3", "3|3", "5|2", "6|2", "2|1", "9|1", "4|NULL", "7|NULL"}},
      // A sorted result of two rows is read through its index, one of one
      // row or none without it.
      {"two rows sorted", {.Columns = {u"Id"}, .OrderBy = {By(u"Id", true)}, .Where = u"K = 1"}, {"9", "2"}},
      {"one row sorted", {.Columns = {u"Id"}, .OrderBy = {By(u"Id", true)}, .Where = u"K = 5"}, {"8"}},
      {"no row sorted", {.Columns = {u"Id"}, .OrderBy = {By(u"Id", true)}, .Where = u"K = 9"}, {}},
  };
  // Both ways of filling a result give the same rows in the same order and
  // under the same record numbers.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int> recNos[2];
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(fast ? "fast row path" : "per-row path");
      TTestPassAO root(Entries());
      root.SetFastRowPath(fast);
      root.Left()->SetFastRowPath(fast);
      Configure(root, c.Query);
      root.Execute(true);
      root.CheckInvariants();
      ASSERT_TRUE(root.IsMaterialized());
      TADLDataSet& result = *root.ResultDataset();
      EXPECT_EQ(ResultRows(result, false), c.Rows);
      for (result.First(); !result.Eof(); result.Next()) recNos[fast].push_back(result.RecNo());
    }
    EXPECT_EQ(recNos[0], recNos[1]);
  }
}

// Columns that would share a name get the table's alias in front, then a
// number; names compare ignoring case, whatever characters they hold.
TEST(Materialization, ResultColumnNames) {
  const struct TCase {
    const char* Name;
    std::vector<std::u16string> Columns;
    std::vector<TTestColumn> Source;
    std::vector<std::u16string> Expected;
  } cases[] = {
      {"a column selected three times", {u"K", u"K", u"K"}, {{u"K"}}, {u"K", u"u_K", u"u_K_1"}},
      {"a real column holding the generated name", {u"x", u"u_x", u"X"}, {{u"x"}, {u"u_x"}},
       {u"x", u"u_x", u"u_X_1"}},
      {"hostile characters", {u"a]b", u"Grö\u00DFe", u"A]B", u"c;d"}, {{u"a]b"}, {u"c;d"}, {u"Grö\u00DFe"}, {u"A]B"}},
       {u"a]b", u"Grö\u00DFe", u"u_A]B", u"c;d"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPassAO root(std::make_unique<TTestLeafAO>(u"Units", u"u", c.Source, std::vector<TRows>{}));
    Configure(root, {.Columns = c.Columns});
    // An ORDER BY on a renamed column still sorts by it.
    root.SetOrderBy(std::vector<TADLSortSpecification>{{u"", u"", static_cast<int32_t>(c.Columns.size()), true, false}}, u"");
    root.Execute(true);
    TADLDataSet& result = *root.ResultDataset();
    EXPECT_TRUE(result.Active());
    EXPECT_EQ(ResultColumnNames(result), c.Expected);
    EXPECT_EQ(result.RecordCount(), 0);
  }
}

// SELECT INTO: straight into the named table, or through a sorted
// temporary table; the auto-increment column arrives as a plain integer.
TEST(Materialization, SelectInto) {
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "with ORDER BY" : "without ORDER BY");
    const std::u16string name = sorted ? u"IntoSorted" : u"IntoPlain";
    {
      TTestPassAO root(Entries());
      TQuery query{.Columns = {u"Id", u"S"}, .Into = name};
      if (sorted) query.OrderBy = {By(u"Id", true)};
      Configure(root, query);
      root.Execute(true);
      auto* table = dynamic_cast<TADLTable*>(root.ResultDataset());
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->TableName(), name);
      EXPECT_FALSE(table->Temporary());
    }
    TADLTable into(nullptr);
    into.SetInMemory(true);
    into.SetTableName(name);
    into.Open();
    EXPECT_EQ(into.AdvFieldDefs().GetDef(0)->DataType, aftInteger);
    const TRows rows = ResultRows(into, false);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.front().substr(0, 2), sorted ? "9|" : "1|");
    into.Close();
    into.DeleteTable();
  }
}

// The root hands its result's cursor to the query that shows it; an inner
// operator has none to hand.
TEST(Materialization, RootHandsItsCursorOver) {
  TTestPassAO root(Entries());
  Configure(root, {.Columns = {u"Id"}, .OrderBy = {By(u"Id", true)}});
  root.Execute(true);
  std::unique_ptr<TADLCursor> cursor = root.ResetRootAOCursorInResultDataset();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->RecordCount(), 9);
  // The root keeps its child; the child, materialised, reads its own table.
  ASSERT_NE(root.Left(), nullptr);
  EXPECT_EQ(root.Left()->ResetRootAOCursorInResultDataset(), nullptr);
  EXPECT_EQ(root.Left()->Left(), nullptr);
}

// The temporary tables of the calling thread.
int TemporaryTableCount() {
  TADLTable probe(nullptr);
  probe.SetTemporary(true);
  rtl::TStringList names;
  probe.GetTableNames(names);
  return names.Count();
}

bool MemoryTableExists(const std::u16string& name) {
  TADLTable probe(nullptr);
  probe.SetInMemory(true);
  probe.SetTableName(name);
  return probe.Exists();
}

// A failure at any step of the fill or of the copy after sorting leaves no
// result table, temporary or named, and no materialisation state behind.
TEST(Materialization, FailuresLeaveNothingHalfBuilt) {
  const struct TCase {
    const char* Name;
    TQuery Query;
    int64_t FailAtRow;
  } cases[] = {
      {"first row", {.Columns = {u"Id", u"M"}}, 0},
      {"a later row", {.Columns = {u"Id", u"M"}}, 5},
      {"a later row, DISTINCT", {.Columns = {u"K", u"S"}, .Distinct = true}, 5},
      {"a later row, sorted", {.Columns = {u"Id"}, .OrderBy = {By(u"S")}}, 5},
      {"a later row, into a table", {.Columns = {u"Id"}, .Into = u"FailedInto"}, 5},
      {"a later row, sorted into a table", {.Columns = {u"Id"}, .OrderBy = {By(u"Id")}, .Into = u"FailedInto"}, 5},
      {"the filter", {.Columns = {u"Id"}, .Where = u"100 / (K - 2) > 1"}, -1},
  };
  const int before = TemporaryTableCount();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      auto leaf = Entries();
      leaf->FailAtRow = c.FailAtRow;
      TTestPassAO root(std::move(leaf));
      Configure(root, c.Query);
      EXPECT_THROW(root.Execute(true), rtl::Exception);
      EXPECT_FALSE(root.IsMaterialized());
      EXPECT_EQ(root.ResultDataset(), nullptr);
    }
    EXPECT_EQ(TemporaryTableCount(), before);
    EXPECT_FALSE(MemoryTableExists(u"FailedInto"));
  }
}

}  // namespace
}  // namespace adl::test

#pragma GCC diagnostic pop
