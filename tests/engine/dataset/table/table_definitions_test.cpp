// The table component's definition changes: creating, renaming, emptying
// and deleting tables, which definitions win, temporary tables, indexes on
// open and closed tables, constraints, and the refusals of a read-only
// database.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/field_defs.h"
#include "support/raised_error.h"
#include "definitions_fixture.h"

namespace adl::test {
namespace {

using TableDefinitions = TableFixture;

// Create is given only Name, yet the table also has an Id field in front of it, as the field names
// checked after the rename show. Rows gives each record as its values joined by a bar, so Append
// with 1 and "a" reads back as 1|a.
TEST_F(TableDefinitions, CreateRenameEmptyAndDeleteADiskTable) {
  auto table = Table(u"Items");
  Create(*table, {{u"Name", aftString}});
  EXPECT_TRUE(table->Exists());
  table->Open();
  Append(*table, 1, u"a");
  Append(*table, 2, u"b");
  table->Close();

  // The component follows the rename: its own TableName becomes Things, so the later calls on the
  // same object reach the renamed table. A second component on the old name shows that nothing is
  // left there.
  table->RenameTable(u"Things");
  EXPECT_EQ(table->TableName(), u"Things");
  EXPECT_FALSE(Table(u"Items")->Exists());
  table->RenameField(u"Name", u"Label");
  EXPECT_EQ(FieldNames(u"Things"), (std::vector<std::u16string>{u"Id", u"Label"}));
  // Both records must survive the two renames with their values unchanged.
  EXPECT_EQ(Rows(u"Things"), (std::vector<std::string>{"1|a", "2|b"}));

  // Emptying removes the records but keeps the table, so there is still one for DeleteTable to
  // remove.
  table->EmptyTable();
  EXPECT_TRUE(Rows(u"Things").empty());
  table->DeleteTable();
  EXPECT_FALSE(table->Exists());

  // Each needs a closed table; a missing name is refused first.
  table->SetTableName(u"");
  EXPECT_NE(DatabaseErrorOf([&] { table->CreateTable(); }).find(u"Missing TableName property"), std::u16string::npos);
}

// The two lists name different fields, one each, so the field found in the created table tells
// which list was used.
TEST_F(TableDefinitions, AdvancedDefinitionsWinOverFieldDefs) {
  auto table = Table(u"Both");
  table->FieldDefs()->Add(u"Framework", rtl::ftInteger);
  table->EditAdvFieldDefs().Add(u"Advanced", aftString, 12, false);
  table->CreateTable();
  EXPECT_EQ(FieldNames(u"Both"), std::vector<std::u16string>{u"Advanced"});
  // CreateTable also replaces the losing list: Framework is gone from FieldDefs and the field of
  // the created table stands there instead, with no merging of the two.
  ASSERT_EQ(table->FieldDefs()->Count(), 1);
  EXPECT_EQ(table->FieldDefs()->Items(0)->Name(), u"Advanced");

  // Framework definitions alone are converted.
  auto plain = Table(u"Plain");
  plain->FieldDefs()->Add(u"N", rtl::ftInteger);
  plain->CreateTable();
  EXPECT_EQ(FieldNames(u"Plain"), std::vector<std::u16string>{u"N"});
  // The converted definition stays readable in the component's advanced list after the call, with
  // ftInteger turned into aftInteger.
  EXPECT_EQ(plain->AdvFieldDefs().GetDef(0)->DataType, aftInteger);
}

// No name is set before CreateTable; the component reads it back afterwards. The table exists from
// its creation, before any open, and closing the component removes it without a DeleteTable call.
TEST_F(TableDefinitions, TemporaryTableTakesTheEnginesNameAndGoesWithItsLastClose) {
  TADLTable table(nullptr);
  table.SetTemporary(true);
  table.EditAdvFieldDefs().Add(u"V", aftInteger, 0, false);
  table.CreateTable();
  const std::u16string name = table.TableName();
  EXPECT_TRUE(name.starts_with(u"TEMPORARY_TABLE_")) << rtl::WideToUtf8(name);
  EXPECT_TRUE(table.Exists());
  table.Open();
  table.Append();
  table.Fields()->Fields(0)->SetAsInteger(7);
  table.Post();
  EXPECT_EQ(table.RecordCount(), 1);
  table.Close();
  EXPECT_FALSE(table.Exists());
}

TEST_F(TableDefinitions, IndexesOnOpenAndClosedTables) {
  // An open memory table needs no exclusive access.
  TADLTable memory(nullptr);
  memory.SetInMemory(true);
  memory.SetTableName(u"IndexedInMemory");
  memory.EditAdvFieldDefs().Add(u"A", aftInteger, 0, false);
  memory.CreateTable();
  memory.Open();
  memory.AddIndex(u"ByA", u"A", {});
  // IndexOf gives a negative number for a missing name, so zero or more means the index is listed.
  // The open table shows it without a reopen or an explicit Update.
  EXPECT_GE(memory.IndexDefs().IndexOf(u"ByA"), 0);
  memory.Close();
  memory.DeleteTable();

  auto shared = Table(u"Shared");
  Create(*shared, {{u"A", aftInteger}});
  shared->Open();
  // Shared is open without Exclusive, so all three index changes are refused, each with its own
  // code: 11617 for adding, 11618 for deleting one and 11619 for deleting all.
  const EADLException refused = RaisedBy([&] { shared->AddIndex(u"ByA", u"A", {}); });
  EXPECT_EQ(refused.NativeError(), 11617);
  EXPECT_NE(refused.Message().find(u"Error - table 'Shared' is not opened in exclusive mode"), std::u16string::npos);
  EXPECT_EQ(CodeOf([&] { shared->DeleteIndex(u"PK"); }), 11618);
  EXPECT_EQ(CodeOf([&] { shared->DeleteAllIndexes(); }), 11619);
  shared->Close();

  // A closed table is opened exclusively for the call, and Exclusive comes
  // back; a name and fields are required.
  shared->AddIndex(u"ByA", u"A", rtl::TIndexOptions{rtl::ixDescending});
  EXPECT_FALSE(shared->Exclusive());
  shared->IndexDefs().Update();
  ASSERT_GE(shared->IndexDefs().IndexOf(u"ByA"), 0);
  // The ixDescending option given for the whole index reads back as the list of its descending
  // fields, here the single field A.
  EXPECT_EQ(shared->IndexDefs().Find(u"ByA")->DescFields(), u"A");
  EXPECT_EQ(CodeOf([&] { shared->AddIndex(u"", u"A", {}); }), 20046);
  EXPECT_EQ(CodeOf([&] { shared->AddIndex(u"X", u"", {}); }), 20047);
  // Exclusive must be false after the refused calls too, not only after one that succeeds.
  EXPECT_FALSE(shared->Exclusive());
  shared->DeleteIndex(u"ByA");
  // The list read earlier held ByA, so it is updated before the index is checked to be gone.
  shared->IndexDefs().Update();
  EXPECT_LT(shared->IndexDefs().IndexOf(u"ByA"), 0);
}

TEST_F(TableDefinitions, ForeignKeysAreAddedAndDeleted) {
  CreateParentAndChild();
  auto child = Table(u"Child");
  child->Open();
  ASSERT_EQ(child->ForeignKeyDefs().Count(), 1);
  EXPECT_EQ(child->ForeignKeyDefs().GetDef(0)->ReferencedTableName, u"Parent");
  child->Close();
  child->DeleteConstraint(u"FK_Parent", false);
  // The open reads the definitions again, so the count shows what the table holds after the
  // deletion.
  child->Open();
  EXPECT_EQ(child->ForeignKeyDefs().Count(), 0);
  child->Close();
  // Added again, it holds for the records there.
  TADLForeignKeyDef key{u"FK_Again", fkmtDefault, fkaDefault, fkaDefault, u"Parent", u"ParentId"};
  child->AddForeignKey(key);
  child->Open();
  ASSERT_EQ(child->ForeignKeyDefs().Count(), 1);
  EXPECT_EQ(child->ForeignKeyDefs().GetDef(0)->Name, u"FK_Again");
  child->Close();

  // The same valid key is used, so the refusal is about the table being changed, and the message
  // names that one, not the referenced Parent.
  auto missing = Table(u"Missing");
  EXPECT_NE(DatabaseErrorOf([&] { missing->AddForeignKey(key); }).find(u"Table 'Missing' does not exist"),
            std::u16string::npos);
}

TEST_F(TableDefinitions, ChangesAreRefusedInAReadOnlyDatabase) {
  auto table = Table(u"Fixed");
  Create(*table, {{u"A", aftInteger}});
  // The table has to be created while the database is still writable; the read-only setting is
  // made between closing and opening it again.
  FDatabase->Close();
  FDatabase->SetReadOnly(true);
  FDatabase->Open();
  auto fresh = Table(u"New");
  fresh->EditAdvFieldDefs().Add(u"A", aftInteger, 0, false);
  // The calls capture both components by reference and run only in the loop below. The name beside
  // each call identifies it when a check fails.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"CreateTable", [&] { fresh->CreateTable(); }},
      {"DeleteTable", [&] { table->DeleteTable(); }},
      {"EmptyTable", [&] { table->EmptyTable(); }},
      {"RenameTable", [&] { table->RenameTable(u"Other"); }},
      {"RenameField", [&] { table->RenameField(u"A", u"B"); }},
      {"AddIndex", [&] { table->AddIndex(u"ByA", u"A", {}); }},
      {"DeleteIndex", [&] { table->DeleteIndex(u"PK"); }},
  };
  // The whole message is compared, so a call refused for some other reason fails the test.
  for (const auto& [name, call] : calls)
    EXPECT_EQ(DatabaseErrorOf(call), u"Error - database is in read only mode") << name;
  // The refused calls leave no trace: RenameTable has not moved the component to Other, the index
  // calls have not left Exclusive set, and field A has kept its name.
  EXPECT_EQ(table->TableName(), u"Fixed");
  EXPECT_FALSE(table->Exclusive());
  EXPECT_EQ(FieldNames(u"Fixed"), (std::vector<std::u16string>{u"Id", u"A"}));
}

}  // namespace
}  // namespace adl::test
