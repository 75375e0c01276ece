// Table components over temporary tables, and what a table component
// reports about its table: existence, system tables and table lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/session/session.h"
#include "rtl/collections/string_list.h"
#include "support/test_storage.h"
#include "table_fixture.h"

namespace adl {
namespace {

using test::Column;
using test::NewMemoryTable;

using TableTemporaryTest = test::TableTest;

// Database flag the tests hold while they make a table the component opens.
constexpr int32_t TemporaryTestFlag = 9;

// A temporary table of one integer column "Expr" with the index "Index",
// made through the component's database under a generated name, which the
// component takes. The table lives as long as the cursor that made it,
// which goes before the test's database flag is cleared.
std::unique_ptr<TADLCursor> MakeTemporaryTable(TADLTable& table) {
  table.SetTemporary(true);
  table.SetDBFlag(TemporaryTestFlag, true);
  std::unique_ptr<TADLCursor> cursor = table.Database()->Handle()->CreateCursor(u"", false);
  cursor->Flags().Temporary = true;
  TADLFieldDefs fields;
  test::AddField(fields, u"Expr", aftInteger);
  TADLIndexDefs indexes;
  test::AddIndex(indexes, u"Index", {u"Expr"});
  TADLConstraintDefs constraints;
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  table.SetTableName(cursor->TableName());
  return cursor;
}

// Opens the table on Index and appends the values.
void Fill(TADLTable& table, const std::vector<int>& values) {
  table.SetIndexName(u"Index");
  table.Open();
  for (int value : values) table.AppendRecord({value});
}

// How the SQL layer searches a result: the key buffer written through the
// engine value of the first column.
bool Contains(TADLTable& table, int value) {
  table.SetKey();
  TADLVariant key(bftSignedInt32);
  key.SetAsInt64(value);
  table.SetFieldValue(key, 0, false);
  table.Post();
  return table.GotoKey();
}

TEST_F(TableTemporaryTest, AResultTableIsSearchedByItsFirstColumnsIndex) {
  TADLTable table(nullptr);
  std::unique_ptr<TADLCursor> maker = MakeTemporaryTable(table);
  Fill(table, {30, 10, 20});
  EXPECT_EQ(Column(table, u"Expr"), (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(Contains(table, 20));
  EXPECT_EQ(table.FieldByName(u"Expr")->AsInteger(), 20);
  EXPECT_FALSE(Contains(table, 25));
  EXPECT_TRUE(table.Exists());
  table.Close();
  maker.reset();
  table.SetDBFlag(TemporaryTestFlag, false);
}

// A temporary table made and opened in one step is the table a plain
// create and open give: it takes rows and its index, and it goes with its
// last cursor. A create that fails leaves the component closed and the
// database let go.
TEST_F(TableTemporaryTest, ATableCreatedAndOpenedInOneStepGoesWithItsClose) {
  TADLTable table(nullptr);
  table.SetTemporary(true);
  table.EditAdvFieldDefs().Add(u"Expr", aftInteger, 0, false);
  table.IndexDefs().Add(u"Index", u"Expr", {});
  table.CreateAndOpenTemporaryTable();
  ASSERT_TRUE(table.Active());
  EXPECT_FALSE(table.TableName().empty());
  for (int value : {30, 10, 20}) table.AppendRecord({value});
  EXPECT_EQ(Column(table, u"Expr"), (std::vector<int>{30, 10, 20}));
  table.SetIndexName(u"Index");
  EXPECT_EQ(Column(table, u"Expr"), (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(Contains(table, 20));
  const std::u16string name = table.TableName();
  rtl::TStringList names;
  table.GetTableNames(names);
  EXPECT_GE(names.IndexOf(name), 0);
  table.Close();
  EXPECT_EQ(table.Database(), nullptr);
  // Another component of the same thread finds it gone.
  TADLTable other(nullptr);
  other.SetTemporary(true);
  other.GetTableNames(names);
  EXPECT_LT(names.IndexOf(name), 0);

  TADLTable empty(nullptr);
  empty.SetTemporary(true);
  EXPECT_THROW(empty.CreateAndOpenTemporaryTable(), EADLException);
  EXPECT_FALSE(empty.Active());
  EXPECT_EQ(empty.Database(), nullptr);
}

TEST_F(TableTemporaryTest, TemporaryTablesOfTwoThreadsStayApart) {
  struct TResult {
    std::string DatabaseName;
    std::u16string TableName;
    std::vector<int> Values;
    bool FoundOther = true;
  };
  const auto run = [](std::vector<int> values, int other, TResult& result) {
    TADLTable table(nullptr);
    std::unique_ptr<TADLCursor> maker = MakeTemporaryTable(table);
    Fill(table, values);
    result.DatabaseName = table.DatabaseName();
    result.TableName = table.TableName();
    result.Values = Column(table, u"Expr");
    result.FoundOther = Contains(table, other);
    table.Close();
    maker.reset();
    table.SetDBFlag(TemporaryTestFlag, false);
  };
  TResult first;
  TResult second;
  std::thread one(run, std::vector<int>{1, 2, 3}, 7, std::ref(first));
  std::thread two(run, std::vector<int>{7, 8}, 1, std::ref(second));
  one.join();
  two.join();
  EXPECT_NE(first.DatabaseName, second.DatabaseName);
  EXPECT_NE(first.TableName, second.TableName);
  EXPECT_EQ(first.Values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(second.Values, (std::vector<int>{7, 8}));
  EXPECT_FALSE(first.FoundOther);
  EXPECT_FALSE(second.FoundOther);
}

TEST_F(TableTemporaryTest, ExistsAsksTheDatabaseOnlyForANamedClosedTable) {
  TADLTable table(nullptr);
  // An unknown session would raise if a database were opened.
  table.SetSessionName("NoSuchSession");
  EXPECT_FALSE(table.Exists());
  table.SetSessionName("");

  auto memory = NewMemoryTable({{u"Id", rtl::ftInteger}});
  EXPECT_FALSE(memory->Exists());
  memory->Open();
  EXPECT_TRUE(memory->Exists());
  memory->AppendRecord({1});
  const TADLTableState open = memory->GetTableState();
  memory->Close();
  EXPECT_TRUE(memory->Exists());
  // The closed table's state comes through the database, opened for the call.
  EXPECT_EQ(memory->GetTableState().TableState, open.TableState);
  EXPECT_EQ(memory->Database(), nullptr);

  rtl::TStringList names;
  memory->GetTableNames(names);
  EXPECT_GE(names.IndexOf(memory->TableName()), 0);
}

TEST_F(TableTemporaryTest, TablesIsASystemTableWhereNoSuchTableExists) {
  for (const char16_t* name : {u"TABLES", u"tables", u"Tables"}) {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(name);
    EXPECT_TRUE(table.IsSystemTable()) << rtl::WideToAnsi(name);
  }
  TADLTable other(nullptr);
  other.SetInMemory(true);
  other.SetTableName(u"TABLES2");
  EXPECT_FALSE(other.IsSystemTable());

  // In a memory database of its own, a table of that name is no system table.
  TADLTable table(nullptr);
  table.SetInMemory(true);
  table.SetDatabaseName("SYSTEMTABLES");
  table.SetTableName(u"Tables");
  table.FieldDefs()->Add(u"Id", rtl::ftInteger);
  table.Open();
  EXPECT_FALSE(table.IsSystemTable());  // open
  table.Close();
  EXPECT_FALSE(table.IsSystemTable());  // exists
}

}  // namespace
}  // namespace adl
