// The table leaf over memory tables: whether it copies its rows or hands
// out the table's own cursor, the conjuncts it pushes into the cursor's SQL
// filter, its locks, its errors, and the table listing.
#include "engine/sql/operators/ao_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/expr_node.h"
#include "engine/core/system/constants.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"
#include "support/operator_result_rows.h"
#include "support/operator_test_leaf.h"
#include "support/raised_error.h"
#include "support/sql_differential.h"
#include "support/tree_printer.h"

// The cases name only the settings they use; the warning comes back at the
// end, for the files compiled after this one in its batch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// A memory table made for a test and dropped after it.
class TMemoryTable {
public:
  TMemoryTable(std::u16string name, const std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>& columns,
               const std::vector<std::vector<std::string>>& rows,
               const std::vector<std::tuple<std::u16string, std::u16string, std::u16string>>& indexes = {})
      : FName(std::move(name)) {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(FName);
    for (const auto& [column, type] : columns)
      table.EditAdvFieldDefs().Add(column, type, type == aftString ? 20 : 0, false);
    for (const auto& [index, fields, caseIns] : indexes)
      table.IndexDefs().Add(index, fields, {})->SetCaseInsFields(caseIns);
    table.CreateTable();
    table.Open();
    for (const auto& row : rows) {
      table.Append();
      for (std::size_t c = 0; c < row.size(); ++c) table.FieldByNumber(static_cast<int>(c) + 1)->SetAsString(rtl::AnsiToWide(row[c]));
      table.Post();
    }
  }
  ~TMemoryTable() {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(FName);
    table.DeleteTable();
  }

private:
  std::u16string FName;
};

// A leaf that reports the part of its filter left after the push-down and
// how many rows reached its own per-row test.
class TProbedLeaf : public TADLAOTable {
public:
  using TADLAOTable::TADLAOTable;
  void CreateResultTable() override {
    TADLAOTable::CreateResultTable();
    LeftFilter = FilterExpr() != nullptr ? PrintTree(FilterExpr()->RootExprNode()) : "nil";
    CursorFilter = SourceDatasetCursor()->SQLFilterExpression() != nullptr;
  }
  bool IsRecordAccepted() override {
    if (RowsTested++ == FailAtRow) throw EADLException(99999, u"Injected row failure");
    return TADLAOTable::IsRecordAccepted();
  }
  int FailAtRow = -1;
  std::string LeftFilter;
  bool CursorFilter = false;
  int RowsTested = 0;
};

std::unique_ptr<TProbedLeaf> Leaf(std::u16string_view table, std::u16string_view alias, bool requestLive) {
  return std::make_unique<TProbedLeaf>(nullptr, nullptr, "", "", table, alias, u"", nullptr, true, requestLive,
                                       false);
}

class TableOperatorTest : public ::testing::Test {
protected:
  // Index "ByA" over A; "ByS" over S ignoring case only.
  TMemoryTable T{u"T",
                 {{u"Id", aftInteger}, {u"A", aftInteger}, {u"C", aftInteger}, {u"S", aftString}},
                 {{"1", "2", "3", "b"},
                  {"2", "1", "3", "A"},
                  {"3", "1", "4", "c"},
                  {"4", "3", "3", "a"},
                  {"5", "1", "3", "B"},
                  {"6", "2", "3", "b"}},
                 {{u"ByA", u"A", u""}, {u"ByS", u"S", u"S"}}};
};

struct TDecisionCase {
  const char* Name;
  bool RequestLive;
  std::vector<std::u16string> Columns;  // "expr:" a computed column
  bool Distinct = false;
  int32_t Top = -1;
  std::vector<TADLSortSpecification> OrderBy;
  std::u16string Where;
  bool Into = false;
  bool ExpectLive;
  TRows Rows;
  bool Ordered = true;
};

// Copied or live, one row per case; a live result is the table's own
// cursor, projected onto the selected columns under their names, filtered
// by the WHERE clause and read in the order of the index that matched.
TEST_F(TableOperatorTest, CopiesOrHandsOutTheTableAsTheStatementRequires) {
  const TDecisionCase cases[] = {
      {"root without live request", false, {u"Id", u"A"}, false, -1, {}, u"A = 1", false, false, {"2|1", "3|1", "5|1"}},
      {"live root", true, {u"Id", u"A"}, false, -1, {}, u"A = 1", false, true, {"2|1", "3|1", "5|1"}},
      {"TOP", true, {u"Id"}, false, 2, {}, u"", false, false, {"1", "2"}},
      {"computed column", true, {u"Id", u"expr:A + 10"}, false, -1, {}, u"Id < 3", false, false, {"1|12", "2|11"}},
      {"DISTINCT", true, {u"A"}, true, -1, {}, u"", false, false, {"2", "1", "3"}, false},
      {"INTO", true, {u"Id"}, false, -1, {}, u"C = 4", true, false, {"3"}},
      {"ORDER BY an index's columns", true, {u"Id", u"A"}, false, -1, {{u"", u"A"}}, u"C = 3", false, true,
       {"2|1", "5|1", "1|2", "6|2", "4|3"}},
      {"ORDER BY served only by a case-insensitive index",
       true,
       {u"S"},
       false,
       -1,
       {{u"", u"S"}},
       u"",
       false,
       false,
       {"a", "A", "b", "b", "B", "c"}},
      {"ORDER BY no index serves", true, {u"Id"}, false, -1, {{u"", u"C", -1, true}, {u"", u"Id"}}, u"", false, false,
       {"3", "1", "2", "4", "5", "6"}},
  };
  for (const TDecisionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto leaf = Leaf(u"T", u"t", c.RequestLive);
    TADLDataSet* source = leaf->SourceDataset();
    if (c.Top >= 0) leaf->SetTopRowCount(-1, c.Top);
    std::vector<TADLSelectListItem> items;
    for (const std::u16string& column : c.Columns) {
      TADLSelectListItem item;
      if (column.starts_with(u"expr:")) {
        item.IsExpression = true;
        item.ValueExpr = ParseExpression(column.substr(5), false).release();
        item.Pseudonym = u"X";
      } else {
        item.FieldName = column;
      }
      items.push_back(item);
    }
    leaf->SetResultFields(items, c.Distinct);
    if (!c.OrderBy.empty()) leaf->SetOrderBy(c.OrderBy, u"");
    if (!c.Where.empty()) leaf->SetFilter(ParseExpression(c.Where, true));
    if (c.Into) leaf->SetResultTable(true, u"IntoT", "");
    leaf->Execute(true);
    leaf->CheckInvariants();
    EXPECT_EQ(leaf->Live(), c.ExpectLive);
    TADLDataSet& result = *leaf->ResultDataset();
    if (c.ExpectLive) {
      EXPECT_EQ(&result, source);
      EXPECT_FALSE(result.Handle()->IsTemporaryTable());
      EXPECT_EQ(ResultColumnNames(result), std::vector<std::u16string>(c.Columns.begin(), c.Columns.end()));
      EXPECT_EQ(leaf->FilterExpr(), nullptr);
    } else {
      EXPECT_EQ(leaf->SourceDataset(), nullptr);
    }
    TRows rows = ResultRows(result, false);
    TRows expected = c.Rows;
    if (!c.Ordered) {
      std::sort(rows.begin(), rows.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(rows, expected);
    leaf.reset();
    if (c.Into) {
      TADLTable into(nullptr);
      into.SetInMemory(true);
      into.SetTableName(u"IntoT");
      into.DeleteTable();
    }
  }
}

// Only the conjuncts of this table go to the cursor: a condition on another
// table stays the leaf's own per-row test, which then sees only the rows
// the cursor let through.
TEST_F(TableOperatorTest, PushesDownTheConjunctsOfItsOwnTable) {
  TMemoryTable u(u"U", {{u"B", aftInteger}}, {{"2"}, {"5"}});
  for (const bool uMatches : {true, false}) {
    SCOPED_TRACE(uMatches);
    auto other = Leaf(u"U", u"u", false);
    // Positioned as a parent positions the leaves it reads.
    other->SourceDataset()->First();
    if (!uMatches) other->SourceDataset()->Next();
    auto leaf = Leaf(u"T", u"t", false);
    leaf->SetResultFields({}, false);
    std::unique_ptr<TADLExpression> filter = ParseExpression(u"t.A = 1 AND u.B = 2 AND t.C = 3", true);
    // The condition on u is bound to u's leaf, as the WHERE clause's split
    // leaves it.
    TADLExprNode* onU = filter->RootExprNode()->Child(1);
    onU->AssignAO(other.get());
    for (int32_t i = 0; i < onU->ChildrenCount(); ++i) onU->Child(i)->SetDoNotReassign(true);
    leaf->SetFilter(std::move(filter));
    leaf->Execute(true);
    // What is left reads only u; the conditions on t are the cursor's.
    EXPECT_NE(leaf->LeftFilter.find("(= u.B 2)"), std::string::npos) << leaf->LeftFilter;
    EXPECT_EQ(leaf->LeftFilter.find("t."), std::string::npos) << leaf->LeftFilter;
    EXPECT_TRUE(leaf->CursorFilter);
    EXPECT_EQ(leaf->RowsTested, 2);
    EXPECT_EQ(ResultRows(*leaf->ResultDataset(), false), uMatches ? TRows({"2|1|3|A", "5|1|3|B"}) : TRows{});
  }
}

// Single-table projections under conjunctions of comparisons and LIKE
// prefixes, copied and live, against SQLite over the same rows.
TEST(TableOperatorDifferential, FiltersAndProjectsAsSQLite) {
  const char* const words[] = {"apple", "apricot", "Banana", "band", "cherry", "Cherry", "chest", "date"};
  std::vector<std::vector<std::string>> rows;
  std::string inserts = "CREATE TABLE d (Id INTEGER, K INTEGER, N INTEGER, W TEXT COLLATE ADL);";
  for (int i = 1; i <= 200; ++i) {
    const std::string k = std::to_string(i % 7), n = std::to_string((i * 37) % 101), w = words[(i * 5) % 8];
    rows.push_back({std::to_string(i), k, n, w});
    inserts += "INSERT INTO d VALUES (" + std::to_string(i) + ", " + k + ", " + n + ", '" + w + "');";
  }
  TMemoryTable d(u"D", {{u"Id", aftInteger}, {u"K", aftInteger}, {u"N", aftInteger}, {u"W", aftString}}, rows,
                 {{u"ByK", u"K", u""}, {u"ByW", u"W", u""}});
  TSQLDifferential sqlite(true);
  sqlite.Execute(inserts);
  const struct {
    std::vector<std::u16string> Columns;
    const char* Where;
  } cases[] = {
      {{u"Id", u"W"}, "K = 3"},
      {{u"Id"}, "K = 3 AND N > 50"},
      {{u"W", u"N"}, "W LIKE 'ap%' AND N <= 60"},
      {{u"Id", u"K"}, "W LIKE 'Ch%' AND K <> 0 AND Id >= 100"},
      {{u"N"}, "K >= 2 AND K < 4 AND W = 'band'"},
      {{u"Id", u"N", u"W"}, "N BETWEEN 10 AND 20 AND W LIKE 'c%'"},
  };
  for (const auto& c : cases) {
    for (const bool live : {false, true}) {
      SCOPED_TRACE(std::string(c.Where) + (live ? " live" : " copied"));
      auto leaf = Leaf(u"D", u"", live);
      std::vector<TADLSelectListItem> items;
      std::string select;
      for (const std::u16string& column : c.Columns) {
        TADLSelectListItem item;
        item.FieldName = column;
        items.push_back(item);
        select += (select.empty() ? "" : ", ") + rtl::WideToUtf8(column);
      }
      leaf->SetResultFields(items, false);
      leaf->SetFilter(ParseExpression(rtl::Utf8ToWide(c.Where), true));
      leaf->Execute(true);
      EXPECT_EQ(leaf->Live(), live);
      TSQLRows engine;
      TADLDataSet& result = *leaf->ResultDataset();
      TADLVariant value;
      for (result.First(); !result.Eof(); result.Next()) {
        TSQLRow row;
        for (int32_t i = 0; i < result.FieldCount(); ++i) {
          result.GetFieldValue(value, i, false, true);
          row.push_back(value.IsNull() ? std::nullopt : std::optional<std::string>(value.AsString()));
        }
        engine.push_back(row);
      }
      EXPECT_FALSE(engine.empty());
      EXPECT_TRUE(sqlite.Compare("SELECT " + select + " FROM d WHERE " + c.Where, engine, false));
    }
  }
}

// An indexed equality handed to a live cursor: the rows come through the
// index the cursor chose, in that index's order.
TEST_F(TableOperatorTest, AnswersAnIndexedEqualityThroughTheCursor) {
  auto leaf = Leaf(u"T", u"", true);
  TADLSelectListItem id;
  id.FieldName = u"Id";
  std::vector<TADLSelectListItem> items{id};
  leaf->SetResultFields(items, false);
  leaf->SetOrderBy(std::vector<TADLSortSpecification>{{u"", u"A"}}, u"");
  leaf->SetFilter(ParseExpression(u"A >= 2", true));
  leaf->Execute(true);
  ASSERT_TRUE(leaf->Live());
  EXPECT_EQ(ResultRows(*leaf->ResultDataset(), false), TRows({"1", "6", "4"}));
}

// The query takes over a live root's cursor, filter and projection with it,
// and keeps using it once the tree is gone.
TEST_F(TableOperatorTest, HandsALiveRootsCursorToTheQuery) {
  // The query holds the database, whose session the cursor works in.
  TADLTable query(nullptr);
  query.SetInMemory(true);
  query.SetTableName(u"T");
  query.Open();
  std::unique_ptr<TADLCursor> cursor;
  {
    auto leaf = Leaf(u"T", u"", true);
    TADLSelectListItem id;
    id.FieldName = u"Id";
    std::vector<TADLSelectListItem> items{id};
    leaf->SetResultFields(items, false);
    leaf->SetFilter(ParseExpression(u"A = 1", true));
    leaf->Execute(true);
    ASSERT_TRUE(leaf->Live());
    cursor = leaf->ResetRootAOCursorInResultDataset();
  }
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->RecordCount(), 3);
  EXPECT_EQ(cursor->VisibleFieldDefs()->Count(), 1);
}

// A name the SQL text would have to quote reaches the table as it is.
TEST_F(TableOperatorTest, ReadsTablesWhateverTheirNames) {
  const std::u16string name = u"Bad]'\"\u00dcber SELECT";
  TMemoryTable hostile(name, {{u"V", aftInteger}}, {{"1"}, {"2"}});
  for (const bool live : {true, false}) {
    auto leaf = Leaf(name, u"h", live);
    leaf->SetResultFields({}, false);
    leaf->Execute(true);
    EXPECT_EQ(leaf->Live(), live);
    EXPECT_EQ(ResultRows(*leaf->ResultDataset(), false), TRows({"1", "2"}));
  }
}

TEST_F(TableOperatorTest, ReportsSourcesThatCannotBeRead) {
  const std::u16string hostile = u"Bad]'\"\u00dcber SELECT";
  const EADLException missing = RaisedBy([&] { Leaf(hostile, u"", false); });
  EXPECT_EQ(missing.NativeError(), 11505);
  EXPECT_NE(missing.Message().find(u"Table '" + hostile + u"' does not exist"), std::u16string::npos);

  // The layout of 10303 around the cause, whatever the cause is.
  const std::u16string query = u"SELECT * FROM [NoSuchTable]";
  const EADLException notOpened = RaisedBy([&] {
    TADLAOTable(nullptr, nullptr, "MEMORY", "", hostile, u"", query, nullptr, true, false, false);
  });
  EXPECT_EQ(notOpened.NativeError(), 10303);
  EXPECT_EQ(notOpened.Message().rfind(u"Cannot open table or sub-query. \r\nTableName = " + hostile +
                                          u"\r\nDatabaseName = MEMORY\r\nSessionName = \r\nInMemory = "
                                          u"True\r\nSubQuery SQL: \r\n" + query + u"\r\nError: \r\n",
                                      0),
            0u)
      << rtl::WideToUtf8(notOpened.Message());

  // A sub-query text that holds a second statement never runs.
  for (const std::u16string_view text : {u"SELECT * FROM T; DELETE FROM T", u"DELETE FROM T", u"SELECT 1; SELECT 2"}) {
    const EADLException refused = RaisedBy([&] {
      TADLAOTable(nullptr, nullptr, "", "", u"Q", u"", text, nullptr, true, false, false);
    });
    EXPECT_EQ(refused.NativeError(), 10303);
    EXPECT_NE(refused.Message().find(u"SubQuery SQL: \r\n" + std::u16string(text) +
                                     u"\r\nError: \r\nThe sub-query must be exactly one query expression"),
              std::u16string::npos)
        << rtl::WideToUtf8(refused.Message());
  }
  // One query expression, with or without its ';', gets as far as running.
  for (const std::u16string_view text : {u"SELECT * FROM [NoSuchTable];", u"(SELECT 1)"})
    EXPECT_EQ(RaisedBy([&] {
                TADLAOTable(nullptr, nullptr, "", "", u"Q", u"", text, nullptr, true, false, false);
              }).Message().find(u"exactly one query expression"),
              std::u16string::npos);
  TADLTable t(nullptr);
  t.SetInMemory(true);
  t.SetTableName(u"T");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 6);

  auto leaf = Leaf(u"T", u"", true);
  leaf->SetResultFields({}, false);
  leaf->SetOrderBy({}, u"NoSuchIndex");
  const EADLException noIndex = RaisedBy([&] { leaf->Execute(true); });
  EXPECT_EQ(noIndex.NativeError(), 11667);
  EXPECT_NE(noIndex.Message().find(u"Error - index 'NoSuchIndex' does not exist in table 'T'"), std::u16string::npos);
}

// A table of T opened through a session of its own: the writer the leaves'
// locks hold off.
struct TWriter {
  TWriter() {
    Session->SetSessionName("Writer");
    Table.SetSessionName("Writer");
    Table.SetInMemory(true);
    Table.SetTableName(u"T");
    Table.Open();
  }
  bool CanLock() {
    try {
      Table.LockTable(true);
    } catch (const rtl::Exception&) {
      return false;
    }
    Table.UnlockTable(true);
    return true;
  }
  std::unique_ptr<TADLSession> Session = std::make_unique<TADLSession>(nullptr);
  TADLTable Table{nullptr};
};

// A live result keeps its read lock until the statement unlocks; a copied
// one gives it back as soon as its rows are in, or when the copy fails.
TEST_F(TableOperatorTest, HoldsTheLockOnlyAsLongAsTheResultReadsTheTable) {
  TWriter writer;
  const struct {
    const char* Name;
    bool Live;
    int FailAtRow;
  } cases[] = {{"live", true, -1}, {"copied", false, -1}, {"copy failing", false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto leaf = Leaf(u"T", u"", c.Live);
    leaf->FailAtRow = c.FailAtRow;
    leaf->SetResultFields({}, false);
    leaf->LockTable(false);
    EXPECT_TRUE(leaf->TableLocked());
    EXPECT_FALSE(writer.CanLock());
    if (c.FailAtRow >= 0) {
      EXPECT_EQ(CodeOf([&] { leaf->Execute(true); }), 99999);
      EXPECT_EQ(leaf->SourceDataset(), nullptr);
      EXPECT_EQ(leaf->ResultDataset(), nullptr);
    } else {
      leaf->Execute(true);
    }
    leaf->CheckInvariants();
    EXPECT_EQ(leaf->TableLocked(), c.Live);
    EXPECT_EQ(writer.CanLock(), !c.Live);
    leaf->UnlockTable();
    EXPECT_TRUE(writer.CanLock());
  }
}

// A statement whose second leaf cannot lock frees its tree: the first
// leaf's lock goes with it.
TEST_F(TableOperatorTest, AFailedLockLeavesNoneHeld) {
  TMemoryTable u(u"U", {{u"B", aftInteger}}, {{"2"}});
  TWriter writer;
  TADLTable writerOnU(nullptr);
  writerOnU.SetSessionName("Writer");
  writerOnU.SetInMemory(true);
  writerOnU.SetTableName(u"U");
  writerOnU.Open();
  {
    auto first = Leaf(u"T", u"", true);
    auto second = Leaf(u"U", u"", true);
    writerOnU.LockTable(true);
    first->LockTable(false);
    EXPECT_NE(CodeOf([&] { second->LockTable(false); }), 0);
    EXPECT_FALSE(second->TableLocked());
    EXPECT_FALSE(writer.CanLock());
  }
  EXPECT_TRUE(writer.CanLock());
  writerOnU.UnlockTable(true);
}

// A leaf's open reads no row, so it needs no read lock: it opens while
// another session writes the table, shows no row until it is positioned,
// and its statement's lock reads every row from the first.
TEST_F(TableOperatorTest, ALeafOpensWithoutReadingARow) {
  TWriter writer;
  writer.Table.LockTable(true);
  auto leaf = Leaf(u"T", u"", false);
  EXPECT_TRUE(leaf->SourceDataset()->IsEmpty());
  EXPECT_NE(CodeOf([&] { leaf->LockTable(false); }), 0);
  writer.Table.UnlockTable(true);
  leaf->SetResultFields({}, false);
  leaf->LockTable(false);
  leaf->Execute(true);
  leaf->CheckInvariants();
  EXPECT_EQ(leaf->ResultDataset()->RecordCount(), 6);
  leaf->UnlockTable();
  EXPECT_TRUE(writer.CanLock());
}

// A live leaf below a parent is handed out unpositioned: its parent moves
// it (to its first row, or to a key or range it looks up) before it reads
// it, so neither the hand-out nor the projection's reopen reads a row. A
// root, read by its caller alone, stands on its first row at once.
TEST_F(TableOperatorTest, OnlyARootLeafIsHandedOutOnItsFirstRow) {
  const struct {
    const char* Name;
    std::vector<std::u16string> Columns;  // empty: every column
    std::u16string Where;
    std::string First;
  } cases[] = {
      {"every column", {}, u"", "1|2|3|b"},
      {"projected", {u"S", u"Id"}, u"", "b|1"},
      {"filtered", {}, u"C = 4", "3|1|4|c"},
      {"projected and filtered", {u"Id"}, u"A = 3", "4"},
  };
  for (const auto& c : cases)
    for (const bool root : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (root ? ", root" : ", below a parent"));
      auto leaf = Leaf(u"T", u"t", true);
      std::vector<TADLSelectListItem> items(c.Columns.size());
      for (std::size_t i = 0; i < c.Columns.size(); ++i) items[i].FieldName = c.Columns[i];
      leaf->SetResultFields(items, false);
      if (!c.Where.empty()) leaf->SetFilter(ParseExpression(c.Where, true));
      leaf->Execute(root);
      leaf->CheckInvariants();
      ASSERT_TRUE(leaf->Live());
      TADLDataSet& result = *leaf->ResultDataset();
      EXPECT_EQ(result.IsEmpty(), !root);
      if (root) {
        EXPECT_EQ(CurrentResultRow(result), c.First);
      }
      leaf->First();
      EXPECT_FALSE(leaf->Eof());
      EXPECT_EQ(CurrentResultRow(result), c.First);
      // Moved on and back, it shows the same row.
      result.Next();
      result.Prior();
      EXPECT_EQ(CurrentResultRow(result), c.First);
    }
}

std::string Text(TADLDataSet& dataset, const char16_t* column) {
  return rtl::WideToUtf8(dataset.FieldByName(column)->AsString());
}

// The listing of the memory database: one row per table, by name, with the
// table state as upper-case hexadecimal texts; ORDER BY through its own
// case-insensitive index; a real table named TABLES is read instead.
TEST_F(TableOperatorTest, ListsTheTablesOfTheDatabase) {
  TMemoryTable u(u"u_lower", {{u"B", aftInteger}}, {{"2"}});
  {
    auto listing = Leaf(u"tables", u"", false);
    ASSERT_TRUE(listing->SystemTable());
    EXPECT_EQ(ResultColumnNames(*listing->SourceDataset()),
              (std::vector<std::u16string>{u"Table Name", u"Creation Date", u"Last Modification Date",
                                           u"Last Operation", u"Status", u"State", u"MetaData State", u"Comment"}));
    listing->SetResultFields({}, false);
    listing->LockTable(false);
    EXPECT_FALSE(listing->TableLocked());
    listing->Execute(true);
    TADLDataSet& result = *listing->ResultDataset();
    std::vector<std::string> names;
    for (result.First(); !result.Eof(); result.Next()) names.push_back(Text(result, u"Table Name"));
    ASSERT_GE(names.size(), 2u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return rtl::WideUpperCase(rtl::Utf8ToWide(a)) < rtl::WideUpperCase(rtl::Utf8ToWide(b));
    }));
    ASSERT_TRUE(result.Locate(u"Table Name", rtl::Variant(u"T"), {}));
    TADLTable t(nullptr);
    t.SetInMemory(true);
    t.SetTableName(u"T");
    const TADLTableState state = t.GetTableState();
    EXPECT_EQ(Text(result, u"Status"), rtl::WideToUtf8(rtl::IntToHex(state.TableFailureFlags, 4)));
    EXPECT_EQ(Text(result, u"State"), rtl::WideToUtf8(rtl::IntToHex(state.TableState, 8)));
    EXPECT_EQ(Text(result, u"MetaData State"), rtl::WideToUtf8(rtl::IntToHex(state.TableMetaDataState, 2)));
    EXPECT_EQ(Text(result, u"Last Operation"),
              rtl::WideToUtf8(GetLastTableOperationName(static_cast<uint8_t>(state.LastTableOperation))));
    EXPECT_EQ(Text(result, u"State").size(), 8u);
  }
  {
    auto listing = Leaf(u"TABLES", u"", false);
    listing->SetResultFields({}, false);
    listing->SetOrderBy(std::vector<TADLSortSpecification>{{u"", u"", 5, true}, {u"", u"Table Name"}}, u"");
    listing->Execute(true);
    TADLDataSet& result = *listing->ResultDataset();
    std::vector<std::pair<std::string, std::string>> rows;
    for (result.First(); !result.Eof(); result.Next())
      rows.emplace_back(Text(result, u"Status"), Text(result, u"Table Name"));
    std::vector<std::pair<std::string, std::string>> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return rtl::WideUpperCase(rtl::Utf8ToWide(a.second)) < rtl::WideUpperCase(rtl::Utf8ToWide(b.second));
    });
    EXPECT_EQ(rows, sorted);
  }
  TMemoryTable real(u"Tables", {{u"Own", aftInteger}}, {{"7"}});
  auto table = Leaf(u"TABLES", u"", false);
  EXPECT_FALSE(table->SystemTable());
  table->SetResultFields({}, false);
  table->Execute(true);
  EXPECT_EQ(ResultRows(*table->ResultDataset(), false), TRows{"7"});
}

}  // namespace
}  // namespace adl::test

#pragma GCC diagnostic pop
