// Key actions through local cursors on memory and disk tables: a table
// created with a foreign key makes its referenced table run the key's
// action, and deleting referenced records one by one removes exactly their
// referencing records from a large child table, whose indexes stay sound.
// The child holds 10,000 records, 100,000 when ADL_SOAK is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/storage/check/storage_check.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/index_manager.h"
#include "support/temp_dir.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

constexpr int32_t ParentCount = 20;
constexpr int32_t PidField = 2;

int32_t ChildCount() { return std::getenv("ADL_SOAK") != nullptr ? 100000 : 10000; }

class LocalCursorCascadeTest : public test::LocalCursorFixture, public testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    if (GetParam()) {
      Session.SetInMemory(true);
      Session.SetDatabaseName("CASCADE");
    } else {
      Session.SetDatabaseFileNameUnicode(Dir.File("cascade.adb"));
      Session.Options().MaxSessionCount = 16;
      Session.Options().PageSize = 4096;
      Session.Options().ExtentPageCount = 8;
      Session.CreateDatabase();
    }
    Session.SetConnected(true);
  }

  // Id (primary key), Name, Pid; the child's Pid indexed and referencing
  // PARENT on delete cascade.
  TADLLocalCursor& Create(std::u16string_view name, bool child) {
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    test::AddField(fields, u"Id", aftInteger);
    test::AddField(fields, u"Name", aftString, 20);
    test::AddField(fields, u"Pid", aftInteger);
    IndexDefToConstraintDef(test::AddIndex(indexes, u"PK_" + std::u16string(name), {u"Id"}, true), constraints);
    if (child) {
      test::AddIndex(indexes, u"ByPid", {u"Pid"});
      TADLConstraintDefForeignKey& key = *constraints.AddFK();
      key.SetName(u"FK_CHILD");
      key.SetReferencedTableName(u"PARENT");
      key.Columns.push_back({u"Pid", -1});
      key.SetDeleteAction(cfkaCascade);
    }
    TADLLocalCursor& cursor = NewCursor(name);
    cursor.CreateTable(&fields, &indexes, &constraints);
    Open(cursor);
    return cursor;
  }
  static void Insert(TADLLocalCursor& cursor, int32_t key, int32_t parent) {
    uint8_t* record = cursor.CurrentRecordBuffer();
    cursor.InternalInitRecord(record, true);
    cursor.SetFieldData(KeyField, &key, record);
    cursor.SetFieldData(PidField, &parent, record);
    cursor.InternalInsert();
    cursor.InternalPost(true);
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  }
  // Makes the record of key current, reading from the first.
  static void MoveTo(TADLLocalCursor& cursor, int32_t key) {
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK)
      if (CurrentKey(cursor) == key) return;
    FAIL() << "no record " << key;
  }
  // Every B-tree index of the cursor's table checked.
  void CheckIndexes(TADLLocalCursor& cursor) {
    TADLTableData& table = *cursor.TableData();
    for (TADLIndexDef* def : table.IndexManager()->IndexDefs())
      if (auto* index = dynamic_cast<TADLBTreeIndex*>(&table.IndexManager()->OpenIndex(def->ObjectID())))
        index->CheckInvariants(Session.SessionID());
  }

  TempDir Dir;
};

TEST_P(LocalCursorCascadeTest, DeletingParentsRemovesExactlyTheirChildren) {
  TADLLocalCursor& parent = Create(u"PARENT", false);
  TADLLocalCursor& child = Create(u"CHILD", true);
  for (int32_t id = 0; id < ParentCount; ++id) Insert(parent, id, 0);
  const int32_t children = ChildCount();
  Session.StartTransaction();
  for (int32_t id = 0; id < children; ++id) Insert(child, id, id % ParentCount);
  Session.Commit(false);

  for (int32_t id = 0; id < ParentCount; id += 2) {
    MoveTo(parent, id);
    parent.InternalDelete();
    ASSERT_EQ(parent.ErrorCode(), 0) << rtl::WideToUtf8(parent.ErrorMessage());
  }
  std::vector<int32_t> expected;
  for (int32_t id = 0; id < children; ++id)
    if (id % ParentCount % 2 == 1) expected.push_back(id);
  child.SetIndexName(u"PK_CHILD");
  EXPECT_EQ(Keys(child), expected);
  EXPECT_EQ(child.RecordCount(), static_cast<int64_t>(expected.size()));
  child.CheckInvariants();
  CheckIndexes(child);
  CheckIndexes(parent);

  // What is left goes with the rest of the parents in one statement.
  parent.DeleteVisibleRecords();
  EXPECT_EQ(Keys(child), std::vector<int32_t>{});
  CheckIndexes(child);
  if (GetParam()) return;
  TearDown();
  Session.SetExclusive(true);
  Session.SetConnected(true);
  EXPECT_EQ(CheckIntegrity(*dynamic_cast<TADLDiskDatabaseData*>(Session.DatabaseData()), Session),
            std::vector<std::u16string>{});
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, LocalCursorCascadeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "Disk"; });

}  // namespace
}  // namespace adl
