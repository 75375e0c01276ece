// The memory database: session ids of their own, tables and views in its
// lists, comments, views created, dropped and checked when tables go, and
// two sessions on one thread kept apart.
#include "engine/storage/memory/memory_database_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "support/memory_test_table.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TTestCursor;

class MemoryDatabaseTest : public test::MemoryTableTest {
protected:
  // A view of that name reading the tables or views named.
  void CreateView(std::u16string_view name, std::initializer_list<std::u16string_view> children) {
    TADLWideStringList names;
    for (std::u16string_view child : children) names.Add(child);
    Database.CreateView(Session, name, std::make_unique<TADLViewDef>(name, u"SELECT 1", names, nullptr, false, u""));
  }
  std::vector<std::u16string> TablesList() {
    TADLWideStringList list;
    Database.GetTablesList(Session, list);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    return names;
  }
};

TEST_F(MemoryDatabaseTest, SessionsGetIdsOfTheirOwn) {
  test::TTestSession second(0);
  test::TTestSession third(0);
  Database.ConnectSession(second);
  Database.ConnectSession(third);
  EXPECT_EQ(Session.SessionID(), 1);
  EXPECT_EQ(second.SessionID(), 2);
  EXPECT_EQ(third.SessionID(), 3);
  Database.DisconnectSession(second);
  test::TTestSession fourth(0);
  Database.ConnectSession(fourth);
  EXPECT_EQ(fourth.SessionID(), 2);
  Database.DisconnectSession(fourth);
  Database.DisconnectSession(third);
}

TEST_F(MemoryDatabaseTest, TwoSessionsOnOneThreadKeepTheirTransactionsApart) {
  Database.LockParams() = {0, 0};
  TADLMemoryTableData& table = CreateTable(false);
  test::TTestSession other(0);
  Database.ConnectSession(other);
  TTestCursor& second = NewCursor(u"T", &other);
  second.OpenOn(table);
  Session.StartTransaction(&Database);
  Cursor().Record().SetAllFieldsNull();
  Insert(table, Cursor(), 1);
  // The second session's write does not join the first's transaction: the
  // table is the transaction's until it ends.
  second.Record().SetAllFieldsNull();
  SetKey(second, 2);
  EXPECT_THROW(table.InsertRecord(second), EADLException);
  Session.Commit();
  Insert(table, second, 2);
  EXPECT_EQ(table.GetRecordCount(second, false), 2);
  second.CloseTable();
  Database.DisconnectSession(other);
}

TEST_F(MemoryDatabaseTest, TablesAndViewsInTheLists) {
  TADLMemoryTableData& table = CreateTable(false, u"Beta");
  table.SetComment(u"table comment");
  CreateTable(false, u"alpha");
  CreateView(u"View1", {u"Beta"});
  EXPECT_EQ(TablesList(), (std::vector<std::u16string>{u"Beta", u"alpha", u"View1"}));
  EXPECT_TRUE(Database.TableExists(Session, u"view1"));
  EXPECT_TRUE(Database.TableExists(Session, u"BETA"));
  EXPECT_FALSE(Database.TableExists(Session, u"Gamma"));

  const TADLTableInfoArray infos = Database.GetTablesInfo(true);
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].TableName, u"alpha");
  EXPECT_EQ(infos[1].Comment, u"table comment");
  EXPECT_EQ(infos[2].TableState.LastTableOperation, ltoCreateView);
  EXPECT_EQ(infos[2].TableState.TableState, 0u);

  EXPECT_EQ(Database.GetTableComment(u"beta"), u"table comment");
  Database.SetTableComment(u"ALPHA", u"new");
  EXPECT_EQ(Database.GetTableComment(u"alpha"), u"new");
  Database.SetTableComment(u"View1", u"ignored");
  EXPECT_EQ(Database.GetTableComment(u"View1"), u"");
  ASSERT_NE(Database.FindView(Session, u"VIEW1"), nullptr);
  EXPECT_EQ(Database.FindView(Session, u"Beta"), nullptr);
}

TEST_F(MemoryDatabaseTest, ViewsAreDroppedByTheirOwnNameOnly) {
  CreateTable(false, u"T");
  CreateView(u"V1", {u"T"});
  CreateView(u"V2", {u"V1"});
  CreateView(u"V3", {u"V2"});
  EXPECT_EQ(CodeOf([&] { CreateView(u"t", {}); }), 12623);
  EXPECT_EQ(CodeOf([&] { CreateView(u"V1", {}); }), 12623);
  // A table's name is no view: nothing goes.
  EXPECT_EQ(CodeOf([&] { Database.DropView(Session, u"T", true); }), 12624);
  EXPECT_EQ(Database.ViewDefs().Count(), 3);
  EXPECT_EQ(CodeOf([&] { Database.DropView(Session, u"V1", false); }), 12625);
  Database.DropView(Session, u"V2", true);
  EXPECT_EQ(TablesList(), (std::vector<std::u16string>{u"T", u"V1"}));
  EXPECT_EQ(CodeOf([&] { Database.DropView(Session, u"V2", false); }), 12624);
}

TEST_F(MemoryDatabaseTest, DeletingATableChecksTheViewsReadingIt) {
  TADLMemoryTableData& table = CreateTable(false, u"T");
  Cursor().Record().SetAllFieldsNull();
  Insert(table, Cursor(), 5);
  Cursor().CloseTable();
  CreateView(u"V1", {u"T"});
  EXPECT_EQ(CodeOf([&] { table.DeleteTable(Session, false, false); }), 12626);
  EXPECT_EQ(table.GetRecordCount(Cursor(), true), 1);
  table.DeleteTable(Session, true, false);
  EXPECT_EQ(Database.ViewDefs().Count(), 0);
  EXPECT_EQ(table.GetRecordCount(Cursor(), true), 0);
  // A view named like the table goes instead of the table.
  CreateView(u"W", {});
  TTestCursor& cursor = NewCursor(u"W");
  TADLTableData& named = *Database.CreateTableData(cursor);
  named.DeleteTable(Session, false, false);
  EXPECT_EQ(Database.ViewDefs().Count(), 0);
}

TEST_F(MemoryDatabaseTest, RenamingAndOpeningTakeTheirLocks) {
  Database.LockParams() = {0, 0};
  TADLMemoryTableData& table = CreateTable(false, u"T");
  CreateTable(false, u"U");
  CreateView(u"V", {});
  EXPECT_EQ(CodeOf([&] { table.RenameTable(Cursor(), u"u"); }), 11491);
  EXPECT_EQ(CodeOf([&] { table.RenameTable(Cursor(), u"V"); }), 11491);
  Cursor().CloseTable();
  table.RenameTable(Cursor(), u"Renamed");
  EXPECT_EQ(table.TableName(), u"Renamed");
  EXPECT_EQ(table.LastTableOperation(), ltoRename);
  Cursor().SetTableName(u"Renamed");
  Cursor().OpenOn(table);

  // An exclusive cursor of another session is refused while one is open.
  test::TTestSession other(0);
  Database.ConnectSession(other);
  TTestCursor& exclusive = NewCursor(u"Renamed", &other);
  exclusive.Flags().Exclusive = true;
  EXPECT_EQ(CodeOf([&] { exclusive.OpenOn(table); }), 11912);
  EXPECT_TRUE(table.IsTableOpened());
  Cursor().CloseTable();
  EXPECT_FALSE(table.IsTableOpened());
  exclusive.OpenOn(table);
  EXPECT_EQ(CodeOf([&] { table.DeleteTable(Session, true, false); }), 11893);
  exclusive.CloseTable();
  Database.DisconnectSession(other);
}

}  // namespace
}  // namespace adl
