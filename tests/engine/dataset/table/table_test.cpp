// The table component: naming and opening its table, index selection, the
// definitions of a closed table, what it reports about its table,
// auto-increment counters and progress.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "rtl/base/system.h"
#include "rtl/collections/string_list.h"
#include "support/raised_error.h"
#include "table_fixture.h"

namespace adl {
namespace {

using test::CodeOf;
using test::Column;
using test::DatabaseErrorOf;
using test::NewMemoryTable;
using test::TChangeCounter;

using TableTest = test::TableTest;

// Id, then A and B in descending key order, and indexes over (A), (B, A)
// and descending A.
std::unique_ptr<TADLTable> OrderedTable() {
  auto table = NewMemoryTable({{u"Id", rtl::ftInteger}, {u"A", rtl::ftInteger}, {u"B", rtl::ftInteger}},
                              {{u"ById", u"Id", {rtl::ixPrimary, rtl::ixUnique}},
                               {u"ByA", u"A", {}},
                               {u"ByBA", u"B;A", {}},
                               {u"ByADesc", u"A", {rtl::ixDescending}}});
  table->Open();
  for (int id = 1; id <= 4; ++id) table->AppendRecord({id, 10 * (5 - id), id % 2});
  return table;
}

TEST_F(TableTest, StartsAsATableComponentWithDefaults) {
  TADLTable table(nullptr);
  EXPECT_STREQ(table.ClassName(), "TADLTable");
  EXPECT_TRUE(table.IsTable());
  EXPECT_FALSE(table.Temporary());
  EXPECT_EQ(table.MemoryTableAllocBy(), 1000);
  EXPECT_EQ(table.IndexName(), u"");
  EXPECT_EQ(table.LastAutoincValue(0), -1);
  EXPECT_EQ(table.MasterSource(), nullptr);
}

TEST_F(TableTest, TableNameChangesOnlyOnAClosedTableAndMarksIndexDefsOld) {
  auto table = OrderedTable();
  const std::u16string name = table->TableName();
  table->SetTableName(name);  // the same name: nothing to check
  EXPECT_FALSE(DatabaseErrorOf([&] { table->SetTableName(u"Other"); }).empty());
  EXPECT_EQ(table->TableName(), name);
  table->Close();
  table->IndexDefs().SetUpdated(true);
  table->SetTableName(u"Other");
  EXPECT_FALSE(table->IndexDefs().Updated());
}

TEST_F(TableTest, OpeningWithoutNameOrDatabaseFails) {
  TADLTable table(nullptr);
  table.SetInMemory(true);
  EXPECT_EQ(DatabaseErrorOf([&] { table.Open(); }), u"Missing TableName property");
  EXPECT_FALSE(table.Active());
}

// A database name no alias knows falls back to a memory database, where a
// table that does not exist cannot be opened: the open fails and leaves no
// cursor behind in the engine (the stop would find it).
TEST_F(TableTest, OpeningAMissingTableOfAnUnknownDatabaseFailsCleanly) {
  TADLTable table(nullptr);
  table.SetDatabaseName("NoSuchDatabase");
  table.SetTableName(u"Missing");
  EXPECT_THROW(table.Open(), rtl::Exception);
  EXPECT_FALSE(table.Active());
  EXPECT_THROW(table.Open(), rtl::Exception);
  EXPECT_FALSE(table.Exists());
}

TEST_F(TableTest, TemporaryBindsTheThreadsTemporaryDatabase) {
  TADLTable table(nullptr);
  const std::string expected = "TEMP_" + std::to_string(rtl::GetCurrentThreadId());
  table.SetTemporary(true);
  EXPECT_TRUE(table.Temporary());
  EXPECT_EQ(table.DatabaseName(), expected);
  table.SetDatabaseName("Other");
  table.SetTemporary(true);  // also when it was set already
  EXPECT_EQ(table.DatabaseName(), expected);
  table.SetTemporary(false);
  EXPECT_FALSE(table.Temporary());
  EXPECT_EQ(table.DatabaseName(), expected);
  // A temporary table needs no name to pass the check.
  table.SetTemporary(true);
  table.CheckTableName();
}

TEST_F(TableTest, OpensAMemoryTableFromItsDefinitionsAndReadsThemBack) {
  auto table = NewMemoryTable({{u"Id", rtl::ftInteger}, {u"Name", rtl::ftString, 12}},
                              {{u"ById", u"Id", {rtl::ixPrimary, rtl::ixUnique}}});
  EXPECT_TRUE(table->StoreDefs());  // definitions given to the component are kept with it
  table->Open();
  table->AppendRecord({2, u"two"});
  table->AppendRecord({1, u"one"});
  table->Close();

  // A second component of that name reads the definitions of the closed
  // table without being opened.
  TADLTable other(nullptr);
  other.SetInMemory(true);
  other.SetTableName(table->TableName());
  rtl::TStringList names;
  other.GetIndexNames(names);
  EXPECT_EQ(names.Text(), u"ById\r\n");
  EXPECT_EQ(other.FieldDefs()->Count(), 2);
  EXPECT_FALSE(other.Active());
  EXPECT_FALSE(other.StoreDefs());  // reading is no change of the definitions
  other.Open();
  EXPECT_EQ(Column(other, u"Id"), (std::vector<int>{2, 1}));
  EXPECT_TRUE(other.Exists());
}

TEST_F(TableTest, IndexNameAndIndexFieldNamesAreTwoViewsOfOneSelection) {
  auto table = OrderedTable();
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 4}));
  table->SetIndexFieldNames(u"A");
  EXPECT_EQ(table->IndexName(), u"");
  EXPECT_EQ(table->IndexFieldNames(), u"A");
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4, 3, 2, 1}));
  // A leading part of an index's fields finds it too.
  table->SetIndexFieldNames(u"b");
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4, 2, 3, 1}));
  table->SetIndexName(u"ByADesc");
  EXPECT_EQ(table->IndexFieldNames(), u"");
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 4}));
  table->SetIndexName(u"");
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(DatabaseErrorOf([&] { table->SetIndexFieldNames(u"Id;B"); }).empty());
}

TEST_F(TableTest, OnlyADifferentSpellingOfTheIndexResynchronises) {
  auto table = OrderedTable();
  table->SetIndexName(u"ByA");
  table->First();
  TChangeCounter counter(*table);
  table->SetIndexName(u"ByA");
  EXPECT_EQ(counter.Changes, 0);
  table->SetIndexName(u"bya");
  EXPECT_GT(counter.Changes, 0);
  EXPECT_EQ(table->IndexName(), u"bya");
}

TEST_F(TableTest, TheSelectionMadeWhileClosedAppliesWhenTheTableOpens) {
  auto table = OrderedTable();
  table->Close();
  table->IndexDefs().Clear();  // the definitions come from the table as it opens
  table->SetIndexFieldNames(u"B;A");
  table->Open();
  EXPECT_EQ(table->IndexFieldCount(), 2);
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4, 2, 3, 1}));
  table->Close();
  table->SetIndexName(u"ByADesc");
  table->Open();
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TableTest, FindIndexAnswersTheMatchingIndexOrNothing) {
  auto table = OrderedTable();
  const auto find = [&](std::vector<std::u16string> fields, std::vector<std::u16string> directions) {
    TADLWideStringList names;
    TADLWideStringList ascDesc;
    TADLWideStringList caseSensitivity;
    for (const auto& field : fields) names.Add(field);
    for (const auto& direction : directions) ascDesc.Add(direction);
    for (std::size_t i = 0; i < fields.size(); ++i) caseSensitivity.Add(u"CASE");
    return table->FindIndex(names, &ascDesc, &caseSensitivity);
  };
  EXPECT_EQ(find({u"B", u"A"}, {u"ASC", u"ASC"}), u"ByBA");
  EXPECT_EQ(find({u"A"}, {u"DESC"}), u"ByADesc");
  EXPECT_EQ(find({u"A", u"B"}, {u"ASC", u"ASC"}), u"");
  table->Close();
  EXPECT_EQ(CodeOf([&] { find({u"A"}, {u"ASC"}); }), 11382);
}

TEST_F(TableTest, AutoincCountersByNameUseTheTableFieldNumber) {
  auto table = NewMemoryTable({{u"Id", rtl::ftInteger}, {u"First", rtl::ftAutoInc}, {u"Second", rtl::ftAutoInc}});
  table->Open();
  table->Close();
  // Persistent fields in another order than the table's: Second is the
  // dataset's first field but the table's third column.
  for (const char16_t* name : {u"Second", u"Id", u"First"}) table->FieldDefs()->Find(name)->CreateField();
  EXPECT_EQ(table->LastAutoincValue(u"Second"), -1);  // closed
  table->Open();
  table->SetLastAutoincValue(6, 1);
  table->SetLastAutoincValue(40, u"Second");
  table->Append();
  table->FieldByName(u"Id")->SetAsInteger(1);
  table->Post();
  EXPECT_EQ(table->FieldByName(u"First")->AsInteger(), 7);
  EXPECT_EQ(table->FieldByName(u"Second")->AsInteger(), 41);
  EXPECT_EQ(table->LastAutoincValue(1), 7);
  EXPECT_EQ(table->LastAutoincValue(u"Second"), 41);
  EXPECT_EQ(table->LastAutoincValue(u"First"), 7);
  table->Close();
  EXPECT_FALSE(DatabaseErrorOf([&] { table->SetLastAutoincValue(1, 1); }).empty());
}

TEST_F(TableTest, ProgressReportsTheHandlersAbort) {
  TADLTable table(nullptr);
  EXPECT_FALSE(table.DoProgress(tbopCopy, 50));
  std::vector<double> seen;
  table.SetOnProgress([&](rtl::TComponent* sender, double progress, TADLTableOperation operation, bool& abort) {
    EXPECT_EQ(sender, &table);
    EXPECT_EQ(operation, tbopRepair);
    seen.push_back(progress);
    abort = progress > 60;
  });
  EXPECT_FALSE(table.DoProgress(tbopRepair, 50));
  EXPECT_TRUE(table.DoProgress(tbopRepair, 70));
  EXPECT_EQ(seen, (std::vector<double>{50, 70}));
}

}  // namespace
}  // namespace adl
