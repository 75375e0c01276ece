// Key actions through local cursors on memory and disk tables: a table
// created with a foreign key makes its referenced table run the key's
// action, and deleting referenced records one by one removes exactly their
// referencing records from a large child table, whose indexes stay sound.
// The child holds 10,000 records, 100,000 when ADL_SOAK is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/check/storage_check.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_registry.h"
#include "engine/table/manager/index_manager.h"
#include "support/parent_child_tables.h"
#include "support/temp_dir.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

constexpr int32_t ParentCount = 20;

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
  // A memory database outlives its sessions, and the tests of one program
  // share the process: the next test starts without these tables.
  void TearDown() override {
    test::LocalCursorFixture::TearDown();
    if (!GetParam()) return;
    if (TADLDatabaseData* database = FindDatabaseData(true, false, "CASCADE", u""))
      DatabaseRegistry().Unregister(database);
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
  TADLLocalCursor& parent = CreateParentChild(u"PARENT", false, true);
  TADLLocalCursor& child = CreateParentChild(u"CHILD", true, true);
  for (int32_t id = 0; id < ParentCount; ++id) test::InsertWithParent(parent, id, 0);
  const int32_t children = ChildCount();
  Session.StartTransaction();
  for (int32_t id = 0; id < children; ++id) test::InsertWithParent(child, id, id % ParentCount);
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

// Deletes in key order start on the leaf of the delete before: that leaf
// must not serve once a rollback gave back the pages it lay on (and another
// table took them), nor after another cursor's inserts split it.
TEST_P(LocalCursorCascadeTest, DeletesAfterARollbackOrAnotherCursorsInsertsKeepEveryIndexSound) {
  TADLLocalCursor& parent = CreateParentChild(u"PARENT", false, true);
  TADLLocalCursor& child = CreateParentChild(u"CHILD", true, true);
  for (int32_t id = 0; id < 10; ++id) test::InsertWithParent(parent, id, 0);
  std::set<int32_t> expected;
  std::vector<int32_t> removed;
  Session.StartTransaction();
  for (int32_t id = 0; id < 2000; ++id) {
    test::InsertWithParent(child, id, id % 10);
    expected.insert(id);
  }
  Session.Commit(false);
  const auto remove = [&](int32_t id) {
    MoveTo(child, id);
    child.InternalDelete();
    ASSERT_EQ(child.ErrorCode(), 0) << rtl::WideToUtf8(child.ErrorMessage());
    expected.erase(id);
    removed.push_back(id);
  };
  // Each index shows what a scan of the records finds, the records deleted
  // outside the transaction gone.
  const auto check = [&] {
    child.SetIndexName(u"");
    std::vector<int32_t> scanned = Keys(child);
    std::sort(scanned.begin(), scanned.end());
    EXPECT_TRUE(std::includes(scanned.begin(), scanned.end(), expected.begin(), expected.end()));
    for (int32_t id : removed) EXPECT_FALSE(std::binary_search(scanned.begin(), scanned.end(), id)) << id;
    for (std::u16string_view index : {u"PK_CHILD", u"ByPid"}) {
      child.SetIndexName(index);
      std::vector<int32_t> keys = Keys(child);
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(keys, scanned) << rtl::WideToUtf8(index) << ": " << keys.size() << " entries, " << scanned.size()
                               << " records";
    }
    child.SetIndexName(u"");
    child.CheckInvariants();
    CheckIndexes(child);
    CheckIndexes(parent);
  };

  // New leaves of the transaction, deleted on, then gone with it, as are
  // the committed records it deleted; the parent table's inserts may take
  // their pages.
  Session.StartTransaction();
  for (int32_t id = 2000; id < 4000; ++id) test::InsertWithParent(child, id, 5);
  for (int32_t id : {3000, 3001, 3002, 3003, 10, 11, 700}) {
    MoveTo(child, id);
    child.InternalDelete();
    ASSERT_EQ(child.ErrorCode(), 0) << rtl::WideToUtf8(child.ErrorMessage());
  }
  Session.Rollback();
  EXPECT_EQ(child.RecordCount(), 2000);
  for (int32_t id = 10; id < 2000; ++id) test::InsertWithParent(parent, id, 0);
  for (int32_t id = 1500; id < 1505; ++id) remove(id);
  check();

  // Another cursor's inserts between two deletes of the same parent's
  // records split the leaf the first delete was on.
  TADLLocalCursor& other = NewCursor(u"CHILD");
  Open(other);
  child.SetIndexName(u"ByPid");
  remove(203);
  for (int32_t id = 5000; id < 5600; ++id) {
    test::InsertWithParent(other, id, 3);
    expected.insert(id);
  }
  for (int32_t id = 213; id < 400; id += 10) remove(id);
  check();
}

// A record whose key refers to itself has its own key made NULL by the key
// action of its delete, before its index entries go: they go under the key
// now stored, not the one the record was read with, and no entry is left.
TEST_P(LocalCursorCascadeTest, DeletingRecordsWhoseActionChangesThemTakesTheirStoredKeysOutOfEveryIndex) {
  // A disk table takes a key action only while its referenced table is open
  // exclusively, which a table being created is not.
  if (!GetParam()) GTEST_SKIP() << "a disk table cannot be created referring to itself";
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  test::ParentChildDefinitions(u"NODE", false, true, fields, indexes, constraints);
  test::AddIndex(indexes, u"ByPid", {u"Pid"});
  test::AddColumnKey(constraints, u"FK_UP", u"NODE", u"Pid", cfkaSetNull);
  TADLLocalCursor& node = NewCursor(u"NODE");
  node.CreateTable(&fields, &indexes, &constraints);
  Open(node);
  // Nodes 0 to 9 refer to themselves (set once they are there), 10 to 19
  // to node 0.
  for (int32_t id = 0; id < 10; ++id) {
    node.InternalInitRecord(node.CurrentRecordBuffer(), true);
    node.SetFieldData(test::ParentIdField, &id, node.CurrentRecordBuffer());
    node.InternalInsert();
    node.InternalPost(true);
    ASSERT_EQ(node.ErrorCode(), 0) << rtl::WideToUtf8(node.ErrorMessage());
  }
  for (int32_t id = 10; id < 20; ++id) test::InsertWithParent(node, id, 0);
  std::vector<uint8_t> old(static_cast<std::size_t>(node.RecordBufferSize()));
  for (int32_t id = 0; id < 10; ++id) {
    MoveTo(node, id);
    std::copy_n(node.CurrentRecordBuffer(), old.size(), old.begin());
    node.SetEditRecordBuffer(old.data());
    node.InternalEdit();
    node.SetFieldData(test::ParentPidField, &id, node.CurrentRecordBuffer());
    node.InternalPost(false);
    node.SetEditRecordBuffer(nullptr);
    ASSERT_EQ(node.ErrorCode(), 0) << rtl::WideToUtf8(node.ErrorMessage());
  }

  node.DeleteVisibleRecords();
  ASSERT_EQ(node.ErrorCode(), 0) << rtl::WideToUtf8(node.ErrorMessage());
  EXPECT_EQ(node.RecordCount(), 0);
  for (std::u16string_view index : {u"PK_NODE", u"ByPid"}) {
    node.SetIndexName(index);
    EXPECT_EQ(Keys(node), std::vector<int32_t>{}) << rtl::WideToUtf8(index);
  }
  node.SetIndexName(u"");
  node.CheckInvariants();
  CheckIndexes(node);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, LocalCursorCascadeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "Disk"; });

}  // namespace
}  // namespace adl
