// The join over live memory tables that looks the searched rows up by an
// index: for each join type, the rows equal those of the hash plan, and the
// index is used exactly where the plan says it pays (a small scanned side
// against a large indexed one), never for a full join or for keys wider
// than the indexed column.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/sql/operators/ao_join.h"
#include "engine/sql/operators/ao_table.h"
#include "engine/sql/operators/fields.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/sql/statements/cursor_command.h"
#include "support/engine_sql_database.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

using TLookupRows = std::vector<std::string>;

// Many entries against few groups. Entries: Grp 'g1' three times, 'G1'
// (another key under the case-blind index), 'g2', a dangling 'g9' and
// NULL, then filler rows of 'g3'. Groups: 'g1', 'g2', 'g4' (no entry) and
// NULL. Num pairs with an entry's Id for the two-column join.
class LookupJoinTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RunMemorySQL(u"CREATE TABLE LjEntry (Id Integer NOT NULL, Grp Char(10), Txt Char(10), PRIMARY KEY (Id))");
    RunMemorySQL(u"CREATE INDEX LjEntryGrp ON LjEntry (Grp NOCASE)");
    RunMemorySQL(u"CREATE INDEX LjEntryTxt ON LjEntry (Txt)");
    RunMemorySQL(u"CREATE TABLE LjGroup (Grp Char(10), Name Char(10), Num Integer, Txt Char(20))");
    std::vector<std::vector<std::string>> entries = {{"1", "g1", "1"}, {"2", "G1", "2"}, {"3", "g1", "3"},
                                                     {"4", "g2", "4"}, {"5", "g9", "5"}, {"6", "NULL", "6"},
                                                     {"7", "g1", "7"}};
    for (int id = 8; id < 40; ++id) entries.push_back({std::to_string(id), "g3", std::to_string(id)});
    FillMemoryTable(u"LjEntry", entries);
    FillMemoryTable(u"LjGroup", {{"g1", "one", "3", "1"}, {"g2", "two", "4", "4"}, {"g4", "four", "9", "9"},
                                 {"NULL", "none", "1", "6"}});
  }
  static void TearDownTestSuite() {
    RunMemorySQL(u"DROP TABLE LjEntry");
    RunMemorySQL(u"DROP TABLE LjGroup");
  }

  static std::unique_ptr<TADLAO> Leaf(std::u16string_view table) {
    return std::make_unique<TADLAOTable>(nullptr, nullptr, "", "", table, u"", u"", nullptr, true, false, false);
  }
  static TADLSelectListItem Column(std::u16string table, std::u16string name) {
    TADLSelectListItem item;
    item.TableName = std::move(table);
    item.FieldName = std::move(name);
    return item;
  }
  static std::unique_ptr<TADLFields> Columns(std::u16string table, const std::vector<std::u16string>& names) {
    auto list = std::make_unique<TADLFields>();
    for (const std::u16string& name : names) list->Append(Column(table, name));
    return list;
  }

  struct TRun {
    TLookupRows Rows;
    bool LookedUp;
  };
  // The join of the entries (left unless swapped) with the groups on the
  // named columns, its rows sorted.
  static TRun Join(TADLJoinType type, bool swapped, const std::vector<std::u16string>& entryColumns,
                   const std::vector<std::u16string>& groupColumns, bool lookups) {
    auto entryKeys = Columns(u"LjEntry", entryColumns);
    auto groupKeys = Columns(u"LjGroup", groupColumns);
    TADLAOJoin join(nullptr, nullptr, swapped ? Leaf(u"LjGroup") : Leaf(u"LjEntry"),
                    swapped ? Leaf(u"LjEntry") : Leaf(u"LjGroup"), type, false, false,
                    swapped ? groupKeys.get() : entryKeys.get(), swapped ? entryKeys.get() : groupKeys.get());
    join.SetIndexLookups(lookups);
    std::vector<TADLSelectListItem> select = {Column(u"LjEntry", u"Id"), Column(u"LjGroup", u"Name")};
    join.SetResultFields(select, false);
    join.Execute(true);
    join.CheckInvariants();
    return {ResultRows(*join.ResultDataset(), true), join.LookedUp()};
  }
};

TEST_F(LookupJoinTest, RowsEqualTheHashPlans) {
  const TLookupRows inner = {"1|one", "3|one", "4|two", "7|one"};
  const struct {
    const char* Name;
    TADLJoinType Type;
    bool Swapped;
    std::vector<std::u16string> EntryColumns, GroupColumns;
    bool LooksUp;
    TLookupRows Rows;  // empty: only compared with the hash plan
  } cases[] = {
      // The groups are scanned, the entries looked up by the case-blind
      // index: 'G1' is in its range but is no match.
      {"inner", ajtInner, false, {u"Grp"}, {u"Grp"}, true, inner},
      {"inner, groups left", ajtInner, true, {u"Grp"}, {u"Grp"}, true, inner},
      {"groups left join entries", ajtLeftOuter, true, {u"Grp"}, {u"Grp"}, true,
       {"1|one", "3|one", "4|two", "7|one", "NULL|four", "NULL|none"}},
      {"entries right join groups", ajtRightOuter, false, {u"Grp"}, {u"Grp"}, true,
       {"1|one", "3|one", "4|two", "7|one", "NULL|four", "NULL|none"}},
      // The index serves the first pair; the second decides.
      {"two pairs", ajtInner, false, {u"Grp", u"Id"}, {u"Grp", u"Num"}, true, {"3|one", "4|two"}},
      {"two pairs, the first served by the primary key", ajtInner, false, {u"Id", u"Grp"}, {u"Num", u"Grp"}, true, {"3|one", "4|two"}},
      // The entries are scanned: looking the groups up does not pay, nor
      // may a full join look up.
      {"entries left join groups", ajtLeftOuter, false, {u"Grp"}, {u"Grp"}, false, {}},
      {"full", ajtFullOuter, true, {u"Grp"}, {u"Grp"}, false, {}},
      // The groups' Txt is wider than the entries' indexed one.
      {"wider key", ajtInner, false, {u"Txt"}, {u"Txt"}, false, {"1|one", "4|two", "6|none", "9|four"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun hashed = Join(c.Type, c.Swapped, c.EntryColumns, c.GroupColumns, false);
    const TRun planned = Join(c.Type, c.Swapped, c.EntryColumns, c.GroupColumns, true);
    EXPECT_FALSE(hashed.LookedUp);
    EXPECT_EQ(planned.LookedUp, c.LooksUp);
    EXPECT_EQ(planned.Rows, hashed.Rows);
    if (!c.Rows.empty()) {
      EXPECT_EQ(planned.Rows, c.Rows);
    }
  }
}

// Wide keys, as the program's tables hold them, looked up by a unique
// case-sensitive index and by a case-blind one: the scanned value goes
// into the key as the column holds it, and a key that differs in case or
// accent only, or that is a prefix of a stored one, finds nothing but its
// equal.
TEST_F(LookupJoinTest, WideKeysFindTheirEqualOnly) {
  RunMemorySQL(u"CREATE TABLE LjWide (K WideString(20) NOT NULL, Name Char(10), PRIMARY KEY (K))");
  RunMemorySQL(u"CREATE INDEX LjWideName ON LjWide (Name NOCASE)");
  RunMemorySQL(u"CREATE TABLE LjWideRef (Id Integer, K WideString(20), Name Char(10))");
  std::vector<std::vector<std::string>> stored = {{"SU_000001", "one"}, {"\xc3\x84pfel", "apple"},
                                                  {"Garten", "garden"}, {"SU_000001_twelve", "full"}};
  for (int i = 10; i < 50; ++i) stored.push_back({"SU_0000" + std::to_string(i), "filler"});
  FillMemoryTable(u"LjWide", stored);
  FillMemoryTable(u"LjWideRef", {{"1", "SU_000001", "ONE"},
                                 {"2", "\xc3\xa4pfel", "Apple"},
                                 {"3", "garten", "gardens"},
                                 {"4", "SU_00000", "filler"},
                                 {"5", "NULL", "NULL"},
                                 {"6", "SU_000001_twelve", "FULL"}});
  for (const char* column : {"K", "Name"}) {
    SCOPED_TRACE(column);
    TLookupRows runs[2];
    for (const bool lookups : {false, true}) {
      auto refKeys = Columns(u"LjWideRef", {rtl::AnsiToWide(column)});
      auto wideKeys = Columns(u"LjWide", {rtl::AnsiToWide(column)});
      TADLAOJoin join(nullptr, nullptr, Leaf(u"LjWideRef"), Leaf(u"LjWide"), ajtLeftOuter, false, false,
                      refKeys.get(), wideKeys.get());
      join.SetIndexLookups(lookups);
      std::vector<TADLSelectListItem> select = {Column(u"LjWideRef", u"Id"), Column(u"LjWide", u"K")};
      join.SetResultFields(select, false);
      join.Execute(true);
      join.CheckInvariants();
      EXPECT_EQ(join.LookedUp(), lookups);
      runs[lookups] = ResultRows(*join.ResultDataset(), true);
    }
    EXPECT_EQ(runs[1], runs[0]);
    if (std::string(column) == "K") {
      EXPECT_EQ(runs[1], (TLookupRows{"1|SU_000001", "2|NULL", "3|NULL", "4|NULL", "5|NULL", "6|SU_000001_twelve"}));
    }
  }
  RunMemorySQL(u"DROP TABLE LjWide");
  RunMemorySQL(u"DROP TABLE LjWideRef");
}

// A TOP ends the scan while the table is still restricted; the join and
// its leaves then go without touching it again.
TEST_F(LookupJoinTest, TopEndsTheLookupsEarly) {
  auto entryKeys = Columns(u"LjEntry", {u"Grp"});
  auto groupKeys = Columns(u"LjGroup", {u"Grp"});
  auto join = std::make_unique<TADLAOJoin>(nullptr, nullptr, Leaf(u"LjEntry"), Leaf(u"LjGroup"), ajtInner, false,
                                           false, entryKeys.get(), groupKeys.get());
  std::vector<TADLSelectListItem> select = {Column(u"LjEntry", u"Id")};
  join->SetResultFields(select, false);
  join->SetTopRowCount(-1, 1);
  join->Execute(true);
  EXPECT_TRUE(join->LookedUp());
  EXPECT_EQ(ResultRows(*join->ResultDataset(), true).size(), 1u);
  join.reset();
}

// A root left join ordered by a column of its scanned table's index reads
// that table by the index and sorts nothing; descending (no index serves
// it) or by the other side's column, it sorts. Either way the order holds.
TEST_F(LookupJoinTest, OrderTakenFromTheScannedTablesIndex) {
  const struct {
    const char* Name;
    TADLSortSpecification Order;
    bool FromLeaf;
  } cases[] = {
      {"indexed column", {u"LjEntry", u"Txt"}, true},
      {"descending", {u"LjEntry", u"Txt", -1, true}, false},
      {"the other side's column", {u"LjGroup", u"Name"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto entryKeys = Columns(u"LjEntry", {u"Grp"});
    auto groupKeys = Columns(u"LjGroup", {u"Grp"});
    TADLAOJoin join(nullptr, nullptr, Leaf(u"LjEntry"), Leaf(u"LjGroup"), ajtLeftOuter, false, false, entryKeys.get(),
                    groupKeys.get());
    std::vector<TADLSelectListItem> select = {Column(u"LjEntry", u"Txt"), Column(u"LjGroup", u"Name")};
    join.SetResultFields(select, false);
    join.SetOrderBy(std::span(&c.Order, 1), u"");
    join.Execute(true);
    join.CheckInvariants();
    EXPECT_EQ(join.OrderFromLeaf(), c.FromLeaf);
    const TLookupRows rows = ResultRows(*join.ResultDataset(), false);
    ASSERT_EQ(rows.size(), 39u);
    TLookupRows sorted = rows;
    const bool byTxt = c.Order.ColumnName == u"Txt";
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
      const std::string x = byTxt ? a.substr(0, a.find('|')) : a.substr(a.find('|') + 1);
      const std::string y = byTxt ? b.substr(0, b.find('|')) : b.substr(b.find('|') + 1);
      return c.Order.Descending ? y < x : x < y;
    });
    if (byTxt) {
      EXPECT_EQ(rows, sorted);
    } else {
      // Ties keep no particular order: compare the sort keys only.
      for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(rows[i].find('|')), sorted[i].substr(sorted[i].find('|')));
    }
  }
}

// The program's statements over the same tables: a category-like filter
// turns the outer join inner and looks the entries up; the result, also on
// a second run, is the one without the index.
TEST_F(LookupJoinTest, StatementsGiveTheSameRowsTwice) {
  auto column = [](std::u16string_view sql) {
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
    TLookupRows values;
    for (query->First(); !query->Eof(); query->Next())
      values.push_back(rtl::WideToAnsi(query->FieldByName(u"Id")->AsString()) + "|" +
                       rtl::WideToAnsi(query->FieldByName(u"Name")->AsString()));
    return values;
  };
  const std::u16string filtered =
      u"SELECT e.Id, g.Name FROM LjEntry e LEFT JOIN LjGroup g ON g.Grp = e.Grp WHERE g.Grp = 'g1' ORDER BY e.Id";
  for (int run = 0; run < 2; ++run) EXPECT_EQ(column(filtered), (TLookupRows{"1|one", "3|one", "7|one"}));
  EXPECT_EQ(column(u"SELECT e.Id, g.Name FROM LjGroup g LEFT JOIN LjEntry e ON e.Grp = g.Grp WHERE g.Num > 3 "
                   u"ORDER BY g.Name, e.Id"),
            (TLookupRows{"|four", "4|two"}));
}

// Both sides of an inner join filtered by conditions no index serves: the
// plan drives from the smaller table and looks the larger one up by its
// index, its filter tested on the rows looked up only; the left join
// after it keeps the rows without a partner. Twice, so that the table
// left on the lookup index is read afresh.
TEST_F(LookupJoinTest, FilteredInnerJoinDrivenFromTheSmallerTable) {
  const std::u16string sql =
      u"SELECT e.Id, g.Name, h.Num FROM LjEntry e INNER JOIN LjGroup g ON g.Grp = e.Grp "
      u"LEFT JOIN LjGroup h ON h.Txt = e.Txt WHERE (e.Txt LIKE '%') AND (g.Name LIKE '%o%')";
  for (int run = 0; run < 2; ++run) {
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
    // The rows stream: the inner join is there until the last one is read.
    const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query->StmtHandle());
    auto* root = dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
    ASSERT_NE(root, nullptr);
    auto* inner = dynamic_cast<const TADLAOJoin*>(root->Left());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->LookedUp());
    EXPECT_FALSE(inner->ScanLeft());
    TLookupRows values;
    for (query->First(); !query->Eof(); query->Next())
      values.push_back(rtl::WideToAnsi(query->FieldByName(u"Id")->AsString()) + "|" +
                       rtl::WideToAnsi(query->FieldByName(u"Name")->AsString()) + "|" +
                       rtl::WideToAnsi(query->FieldByName(u"Num")->AsString()));
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (TLookupRows{"1|one|3", "3|one|", "4|two|4", "7|one|"}));
  }
}

// A filtered table looked up by its primary key: one key search per
// scanned row finds the only candidate, whose filter then decides (group
// 'two' points at entry 4, which the filter drops). Twice, so that the
// key searches meet a table left on the same index.
TEST_F(LookupJoinTest, FilteredTableLookedUpByItsPrimaryKey) {
  const std::u16string sql =
      u"SELECT g.Name, e.Id FROM LjGroup g INNER JOIN LjEntry e ON e.Id = g.Num WHERE e.Grp <> 'g2'";
  for (int run = 0; run < 2; ++run) {
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
    const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query->StmtHandle());
    auto* root = dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->LookedUp());
    EXPECT_TRUE(root->ScanLeft());
    TLookupRows values;
    for (query->First(); !query->Eof(); query->Next())
      values.push_back(rtl::WideToAnsi(query->FieldByName(u"Name")->AsString()) + "|" +
                       rtl::WideToAnsi(query->FieldByName(u"Id")->AsString()));
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (TLookupRows{"four|9", "none|1", "one|3"}));
  }
}

// Ordered by the scanned table's indexed column, the root reads that table
// by the index only when an index bounds its filter: a filter none serves
// reads it whole in storage order and sorts what it keeps. The rows come
// in the same order either way.
TEST_F(LookupJoinTest, FilterNoIndexServesSortsInstead) {
  const struct {
    const char* Where;
    bool FromLeaf;
    TLookupRows Rows;
  } cases[] = {
      {"e.Txt LIKE '%1%'", false, {"1|one", "10|", "11|", "12|", "13|", "14|", "15|", "16|", "17|", "18|", "19|", "21|", "31|"}},
      {"e.Txt > '37'", true, {"38|", "39|", "4|two", "5|", "6|", "7|one", "8|", "9|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    std::unique_ptr<TADLQuery> query = OpenMemoryQuery(
        u"SELECT e.Txt, g.Name FROM LjEntry e LEFT JOIN LjGroup g ON g.Grp = e.Grp WHERE " +
        rtl::AnsiToWide(c.Where) + u" ORDER BY e.Txt");
    TLookupRows values;
    for (query->First(); !query->Eof(); query->Next())
      values.push_back(rtl::WideToAnsi(query->FieldByName(u"Txt")->AsString()) + "|" +
                       rtl::WideToAnsi(query->FieldByName(u"Name")->AsString()));
    EXPECT_EQ(values, c.Rows);
    const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query->StmtHandle());
    auto* root = dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->OrderFromLeaf(), c.FromLeaf);
  }
}

// A filtered preserved side, whose size is unknown, is looked up into until
// the lookups have cost a pass over the searched side; the hash table then
// serves the remaining rows, which come out as if it had served all.
TEST_F(LookupJoinTest, LookupsGiveWayToTheHashTableMidScan) {
  RunMemorySQL(u"CREATE INDEX LjGroupGrp ON LjGroup (Grp)");
  std::unique_ptr<TADLQuery> query = OpenMemoryQuery(
      u"SELECT e.Id, g.Name FROM LjEntry e LEFT JOIN LjGroup g ON g.Grp = e.Grp WHERE e.Id < 8 ORDER BY e.Id");
  TLookupRows values;
  for (query->First(); !query->Eof(); query->Next())
    values.push_back(rtl::WideToAnsi(query->FieldByName(u"Id")->AsString()) + "|" +
                     rtl::WideToAnsi(query->FieldByName(u"Name")->AsString()));
  EXPECT_EQ(values, (TLookupRows{"1|one", "2|", "3|one", "4|two", "5|", "6|", "7|one"}));
  const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query->StmtHandle());
  auto* root = dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->LookedUp());
  query.reset();
  RunMemorySQL(u"DROP INDEX LjGroup.LjGroupGrp");
}

// A hash table of a table kept for joins serves only while the table stays
// as it was read: trees run one after another over one kept cache give the
// table's rows of the moment, before and after it changed.
TEST_F(LookupJoinTest, KeptSearchRowsFollowTheirTable) {
  auto cache = std::make_shared<TADLJoinSearchRowsCache>();
  struct TShared {
    TLookupRows Rows;
    bool Shared;
  };
  auto run = [&] {
    auto entryKeys = Columns(u"LjEntry", {u"Grp"});
    auto groupKeys = Columns(u"LjGroup", {u"Grp"});
    TADLAOJoin join(nullptr, nullptr, Leaf(u"LjEntry"), Leaf(u"LjGroup"), ajtLeftOuter, false, false,
                    entryKeys.get(), groupKeys.get());
    join.SetIndexLookups(false);
    join.SetSearchRowsCache(cache);
    std::vector<TADLSelectListItem> select = {Column(u"LjEntry", u"Id"), Column(u"LjGroup", u"Name")};
    join.SetResultFields(select, false);
    join.Execute(true);
    join.CheckInvariants();
    // The entries in their stored order, the first seven.
    TLookupRows rows = ResultRows(*join.ResultDataset(), false);
    rows.resize(7);
    return TShared{rows, join.SearchRowsShared()};
  };
  const TLookupRows before = {"1|one", "2|NULL", "3|one", "4|two", "5|NULL", "6|NULL", "7|one"};
  const TShared first = run();
  EXPECT_FALSE(first.Shared);
  EXPECT_EQ(first.Rows, before);
  EXPECT_EQ(run().Rows, before);
  RunMemorySQL(u"INSERT INTO LjGroup (Grp, Name) VALUES ('g9', 'nine')");
  const TShared changed = run();
  RunMemorySQL(u"DELETE FROM LjGroup WHERE Grp = 'g9'");
  EXPECT_FALSE(changed.Shared);
  EXPECT_EQ(changed.Rows, (TLookupRows{"1|one", "2|NULL", "3|one", "4|two", "5|nine", "6|NULL", "7|one"}));
}

// The program's entry list joins the keyword table three times on the
// same column: the three joins read it once, and a query reopened after
// the table changed sees the change in every one of them.
TEST_F(LookupJoinTest, ThreeJoinsOfOneTableReadItOnce) {
  const std::u16string sql =
      u"SELECT e.Id, a.Name AS A, b.Name AS B, c.Name AS C FROM LjEntry e LEFT JOIN LjGroup a ON a.Grp = e.Grp "
      u"LEFT JOIN LjGroup b ON b.Grp = e.Txt LEFT JOIN LjGroup c ON c.Grp = e.Grp WHERE e.Id < 5";
  auto rowsOf = [](TADLQuery& query) {
    TLookupRows values;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (const char16_t* name : {u"Id", u"A", u"B", u"C"})
        row += rtl::WideToAnsi(query.FieldByName(name)->AsString()) + "|";
      values.push_back(row);
    }
    std::sort(values.begin(), values.end());
    return values;
  };
  std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
  const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query->StmtHandle());
  auto* root = dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
  ASSERT_NE(root, nullptr);
  int shared = 0;
  for (auto* join = root; join != nullptr; join = dynamic_cast<const TADLAOJoin*>(join->Left()))
    shared += join->SearchRowsShared() ? 1 : 0;
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(rowsOf(*query), (TLookupRows{"1|one||one|", "2||||", "3|one||one|", "4|two||two|"}));
  query->Close();
  // The group '2' is the second join's partner of entry 2.
  RunMemorySQL(u"INSERT INTO LjGroup (Grp, Name) VALUES ('2', 'zwei')");
  query->Open();
  const TLookupRows reopened = rowsOf(*query);
  query->Close();
  const TLookupRows fresh = rowsOf(*OpenMemoryQuery(sql));
  RunMemorySQL(u"DELETE FROM LjGroup WHERE Grp = '2'");
  const TLookupRows expected = {"1|one||one|", "2||zwei||", "3|one||one|", "4|two||two|"};
  EXPECT_EQ(reopened, expected);
  EXPECT_EQ(fresh, expected);
}

// A statement that writes the table its joins share: the rows it inserts
// come from the table as it was when the statement began, and a statement
// after it joins the table with those rows in it.
TEST_F(LookupJoinTest, JoinsSharingTheTableTheStatementWrites) {
  RunMemorySQL(u"INSERT INTO LjGroup (Grp, Name) SELECT e.Txt, a.Name FROM LjEntry e "
               u"LEFT JOIN LjGroup a ON a.Grp = e.Grp LEFT JOIN LjGroup b ON b.Grp = e.Txt WHERE e.Id < 4");
  std::unique_ptr<TADLQuery> query =
      OpenMemoryQuery(u"SELECT e.Id, a.Name AS A, b.Name AS B FROM LjEntry e LEFT JOIN LjGroup a ON a.Grp = e.Grp "
                      u"LEFT JOIN LjGroup b ON b.Grp = e.Txt WHERE e.Id < 5");
  TLookupRows values;
  for (query->First(); !query->Eof(); query->Next())
    values.push_back(rtl::WideToAnsi(query->FieldByName(u"Id")->AsString()) + "|" +
                     rtl::WideToAnsi(query->FieldByName(u"A")->AsString()) + "|" +
                     rtl::WideToAnsi(query->FieldByName(u"B")->AsString()));
  query.reset();
  RunMemorySQL(u"DELETE FROM LjGroup WHERE Grp IN ('1', '2', '3')");
  std::sort(values.begin(), values.end());
  // Entry 2's group 'G1' has no partner: its inserted row has no name.
  EXPECT_EQ(values, (TLookupRows{"1|one|one", "2||", "3|one|one", "4|two|"}));
}

// A few rows left-joined to a larger table by its unique indexes, on a text
// and on an integer key, on disk and in memory: each row of the few is one
// key search. Keys: found, repeated, missing, NULL. A partner whose key
// changes between two runs of one query, through another statement or
// through a table component, is found under its new key only.
class LookupJoinKeysTest : public ::testing::TestWithParam<bool> {
protected:
  LookupJoinKeysTest() : FDatabase(GetParam(), FDir, "LOOKUPKEYS") {
    FDatabase.Execute(
        "CREATE TABLE LkTarget (Code WideString(10) NOT NULL, Num Integer, Name WideString(20), PRIMARY KEY (Code)); "
        "CREATE UNIQUE INDEX LkTargetNum ON LkTarget (Num); "
        "CREATE TABLE LkSource (Id Integer NOT NULL, Code WideString(10), Num Integer, PRIMARY KEY (Id))");
    for (int i = 0; i < 64; ++i)
      FDatabase.Execute("INSERT INTO LkTarget VALUES ('T" + std::to_string(i) + "', " + std::to_string(i * 10) +
                        ", 'name " + std::to_string(i) + "')");
    FDatabase.Execute(
        "INSERT INTO LkSource VALUES (1, 'T3', 30); INSERT INTO LkSource VALUES (2, 'T3', 30); "
        "INSERT INTO LkSource VALUES (3, 'T99', 31); INSERT INTO LkSource VALUES (4, NULL, NULL); "
        "INSERT INTO LkSource VALUES (5, 't5', 50); INSERT INTO LkSource VALUES (6, 'T63', 630)");
  }
  ~LookupJoinKeysTest() override {
    if (!FDatabase.OnDisk()) FDatabase.Execute("DROP TABLE LkTarget; DROP TABLE LkSource");
  }

  // Id, the name found by the text key, the one found by the integer key.
  std::vector<std::string> Rows(TADLQuery& query) const {
    query.Close();
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (const char16_t* name : {u"Id", u"ByCode", u"ByNum"}) {
        rtl::TField& field = *query.FieldByName(name);
        row += (row.empty() ? "" : "|") + (field.IsNull() ? std::string("NULL") : rtl::WideToAnsi(field.AsString()));
      }
      rows.push_back(row);
    }
    return rows;
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase;
};

TEST_P(LookupJoinKeysTest, RowsFollowTheKeysOfTheLookedUpTable) {
  TADLQuery query(nullptr);
  FDatabase.Place(query);
  query.SQL().SetText(
      u"SELECT s.Id, a.Name AS ByCode, b.Name AS ByNum FROM LkSource s LEFT JOIN LkTarget a ON a.Code = s.Code "
      u"LEFT JOIN LkTarget b ON b.Num = s.Num ORDER BY s.Id");
  // 't5' differs from 'T5' in case only: no partner.
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"1|name 3|name 3", "2|name 3|name 3", "3|NULL|NULL", "4|NULL|NULL",
                                                   "5|NULL|name 5", "6|name 63|name 63"}));
  FDatabase.Execute("UPDATE LkTarget SET Code = 'T99', Num = 31 WHERE Code = 'T3'");
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"1|NULL|NULL", "2|NULL|NULL", "3|name 3|name 3", "4|NULL|NULL",
                                                   "5|NULL|name 5", "6|name 63|name 63"}));
  {
    TADLTable table(nullptr);
    FDatabase.Place(table);
    table.SetTableName(u"LkTarget");
    table.Open();
    ASSERT_TRUE(table.Locate(u"Code", rtl::Variant(std::u16string(u"T63")), {}));
    table.Delete();
    ASSERT_TRUE(table.Locate(u"Code", rtl::Variant(std::u16string(u"T99")), {}));
    table.Edit();
    table.FieldByName(u"Code")->SetAsString(u"T3");
    table.FieldByName(u"Num")->SetAsInteger(630);
    table.Post();
  }
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"1|name 3|NULL", "2|name 3|NULL", "3|NULL|NULL", "4|NULL|NULL",
                                                   "5|NULL|name 5", "6|NULL|name 3"}));
}

// The looked-up tables are positioned by their joins alone: the entry
// list's shapes (a WHERE on a left-joined key that makes its join inner and
// looks the other table up by a range, the rest left joins by unique keys)
// give their rows alike read forwards or backwards, the query opens on
// its first row and keeps its current row through a refresh, and a reopen
// after a change shows the change.
TEST_P(LookupJoinKeysTest, LookedUpTablesShowTheRowsTheirJoinsPositioned) {
  FDatabase.Execute("CREATE INDEX LkSourceCode ON LkSource (Code)");
  using TRows = std::vector<std::string>;
  const struct {
    const char* Name;
    std::u16string Where;
    TRows Before, After;
  } cases[] = {
      {"every entry", u"",
       {"1|name 3|name 3", "2|name 3|name 3", "3|NULL|NULL", "4|NULL|NULL", "5|NULL|name 5", "6|name 63|name 63"},
       {"1|three|three", "2|three|name 5", "3|NULL|NULL", "4|NULL|NULL", "5|NULL|name 5", "6|name 63|name 63"}},
      {"one key's entries", u"WHERE a.Code = 'T3'", {"1|name 3|name 3", "2|name 3|name 3"},
       {"1|three|three", "2|three|name 5"}},
      {"a key no entry has", u"WHERE a.Code = 'T7'", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TADLQuery query(nullptr);
    FDatabase.Place(query);
    query.SQL().SetText(u"SELECT s.Id, a.Name AS ByCode, b.Name AS ByNum FROM LkSource s LEFT JOIN LkTarget a ON "
                        u"a.Code = s.Code LEFT JOIN LkTarget b ON b.Num = s.Num " +
                        c.Where + u" ORDER BY s.Id");
    auto current = [&] {
      std::string row;
      for (const char16_t* name : {u"Id", u"ByCode", u"ByNum"}) {
        rtl::TField& field = *query.FieldByName(name);
        row += (row.empty() ? "" : "|") + (field.IsNull() ? std::string("NULL") : rtl::WideToAnsi(field.AsString()));
      }
      return row;
    };
    auto check = [&](const TRows& expected) {
      query.Open();
      const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query.StmtHandle());
      auto* root =
          dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
      ASSERT_NE(root, nullptr);
      EXPECT_TRUE(root->LookedUp());
      EXPECT_EQ(query.IsEmpty(), expected.empty());
      if (!expected.empty()) {
        EXPECT_EQ(current(), expected.front());
      }
      TRows forwards, backwards;
      for (query.First(); !query.Eof(); query.Next()) forwards.push_back(current());
      for (query.Last(); !query.Bof(); query.Prior()) backwards.insert(backwards.begin(), current());
      EXPECT_EQ(forwards, expected);
      EXPECT_EQ(backwards, expected);
      if (expected.size() > 1) {
        query.First();
        query.Next();
        query.Refresh();
        EXPECT_EQ(current(), expected[1]);
      }
      query.Close();
    };
    check(c.Before);
    FDatabase.Execute("UPDATE LkTarget SET Name = 'three' WHERE Code = 'T3'; UPDATE LkSource SET Num = 50 WHERE Id = 2");
    check(c.After);
    FDatabase.Execute("UPDATE LkTarget SET Name = 'name 3' WHERE Code = 'T3'; UPDATE LkSource SET Num = 30 WHERE Id = 2");
  }
}

// Keys looked up across a table of many index leaves, by its text primary
// key and its unique integer index: in key order (each lookup on the last
// one's leaf, up to its ends), between two stored keys, scattered, below
// and above every key, NULL, differing in case only, and filling its
// column. Then a run of
// rows is deleted (leaves merge) and keys inserted between the others
// (leaves split), and the same query finds what a scan of the table would.
TEST_P(LookupJoinKeysTest, KeysAcrossLeavesBeforeAndAfterTheTreeChanges) {
  // Wide codes make small leaves. A stored key is its number times three.
  FDatabase.Execute(
      "CREATE TABLE LkLeaf (Code WideString(60) NOT NULL, Num Integer, Name WideString(20), PRIMARY KEY (Code)); "
      "CREATE UNIQUE INDEX LkLeafNum ON LkLeaf (Num); "
      "CREATE TABLE LkProbe (Id Integer NOT NULL, Code WideString(60), Num Integer, PRIMARY KEY (Id))");
  const auto code = [](int value) {
    std::string digits = std::to_string(value);
    return "Key " + std::string(5 - digits.size(), '0') + digits;
  };
  std::map<int, std::string> stored;  // by Num, as a scan finds them
  std::string script;
  const auto insert = [&](int value) {
    stored[value] = "n" + std::to_string(value);
    script += "INSERT INTO LkLeaf VALUES ('" + code(value) + "', " + std::to_string(value) + ", 'n" +
              std::to_string(value) + "'); ";
  };
  for (int k = 0; k < 600; ++k) insert(k * 3);
  // A code that fills its column has no terminator where it is stored.
  const std::string full(60, 'Z');
  script += "INSERT INTO LkLeaf VALUES ('" + full + "', 9999, 'full')";
  FDatabase.Execute(script);
  TADLQuery query(nullptr);
  FDatabase.Place(query);
  query.SQL().SetText(
      u"SELECT p.Id, a.Name AS ByCode, b.Name AS ByNum FROM LkProbe p LEFT JOIN LkLeaf a ON a.Code = p.Code "
      u"LEFT JOIN LkLeaf b ON b.Num = p.Num ORDER BY p.Id");
  // Each probe set stays smaller than the table, so that looking up pays.
  std::vector<std::vector<int>> probes(3);
  for (int k = 0; k < 300; ++k) probes[0].push_back(k * 3);
  for (int k = 0; k < 200; ++k) probes[0].push_back(k * 3 + 1);
  for (int k = 300; k < 600; ++k) probes[1].push_back(k * 3);
  for (int k = 400; k < 600; ++k) probes[1].push_back(k * 3 + 2);
  for (int i = 0; i < 300; ++i) probes[2].push_back((i * 37) % 600 * 3);
  probes[2].insert(probes[2].end(), {-1, 1800, 5000});
  const auto check = [&](const char* when) {
    for (std::size_t set = 0; set < probes.size(); ++set) {
      SCOPED_TRACE(std::string(when) + ", probe set " + std::to_string(set));
      std::string fill = "DELETE FROM LkProbe; ";
      std::vector<std::string> expected;
      int id = 0;
      for (const int value : probes[set]) {
        fill += "INSERT INTO LkProbe VALUES (" + std::to_string(++id) + ", '" + code(value) + "', " +
                std::to_string(value) + "); ";
        const auto found = stored.find(value);
        const std::string name = found != stored.end() ? found->second : "NULL";
        expected.push_back(std::to_string(id) + "|" + name + "|" + name);
      }
      // NULL keys, and a code that differs from a stored one in case only.
      fill += "INSERT INTO LkProbe VALUES (" + std::to_string(++id) + ", NULL, NULL); ";
      expected.push_back(std::to_string(id) + "|NULL|NULL");
      fill += "INSERT INTO LkProbe VALUES (" + std::to_string(++id) + ", 'key 00003', 3); ";
      expected.push_back(std::to_string(id) + "|NULL|" + (stored.count(3) != 0 ? "n3" : "NULL"));
      fill += "INSERT INTO LkProbe VALUES (" + std::to_string(++id) + ", '" + full + "', 9999)";
      expected.push_back(std::to_string(id) + "|full|full");
      FDatabase.Execute(fill);
      EXPECT_EQ(Rows(query), expected);
      const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query.StmtHandle());
      auto* root =
          dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
      ASSERT_NE(root, nullptr);
      auto* first = dynamic_cast<const TADLAOJoin*>(root->Left());
      ASSERT_NE(first, nullptr);
      EXPECT_TRUE(root->LookedUp() && first->LookedUp());
    }
  };
  check("as built");
  script = "DELETE FROM LkLeaf WHERE Num >= 300 AND Num < 600; ";
  for (auto it = stored.lower_bound(300); it != stored.end() && it->first < 600;) it = stored.erase(it);
  for (int k = 400; k < 500; ++k) insert(k * 3 + 2);
  FDatabase.Execute(script);
  check("after deletes and inserts");
  query.Close();
  FDatabase.Execute("DROP TABLE LkLeaf; DROP TABLE LkProbe");
}

// A filtered table looked up by its text primary key: most keys found
// fail the filter, and a key that passes gives its row whole.
TEST_P(LookupJoinKeysTest, FilteredLookupsGiveWholeRows) {
  TADLQuery query(nullptr);
  FDatabase.Place(query);
  query.SQL().SetText(
      u"SELECT s.Id, t.Code, t.Num, t.Name FROM LkSource s INNER JOIN LkTarget t ON t.Code = s.Code "
      u"WHERE t.Name LIKE '%3' ORDER BY s.Id");
  std::vector<std::string> rows;
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    std::string row;
    for (const char16_t* name : {u"Id", u"Code", u"Num", u"Name"})
      row += (row.empty() ? "" : "|") + rtl::WideToAnsi(query.FieldByName(name)->AsString());
    rows.push_back(row);
  }
  const auto& processor = static_cast<const TADLLocalSQLProcessor&>(*query.StmtHandle());
  auto* root = dynamic_cast<const TADLAOJoin*>(static_cast<const TADLSQLCursorCommand&>(*processor.Query()).RootAO());
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->LookedUp());
  EXPECT_EQ(rows, (std::vector<std::string>{"1|T3|30|name 3", "2|T3|30|name 3", "6|T63|630|name 63"}));
}

INSTANTIATE_TEST_SUITE_P(Tables, LookupJoinKeysTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace adl::test
