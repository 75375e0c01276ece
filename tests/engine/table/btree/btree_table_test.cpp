// B-tree indexes as a table uses them: made by the index manager on a table
// of the test storage, kept up to date by record insertions, updates and
// deletions, and walked in index order through the index manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table/btree/btree_index.h"
#include "engine/table/manager/index_manager.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::AddField;
using test::AddIndex;
using test::TTestCursor;
using test::TTestDatabaseData;
using test::TTestSession;
using test::TTestTableData;

constexpr int32_t TableSession = 1;

// Table T (A integer, B string) with the primary index PK on A and the
// index IB on B.
class BTreeTableTest : public ::testing::Test {
protected:
  BTreeTableTest() : FCursor(&FSession, u"T") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    TADLFieldDefs fields;
    AddField(fields, u"A", aftInteger);
    AddField(fields, u"B", aftString, 10);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"PK", {u"A"}, true);
    AddIndex(indexes, u"IB", {u"B"});
    TADLConstraintDefs constraints;
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    FCursor.OpenOn(*FTable);
  }

  TADLBaseIndexManager& Indexes() { return *FTable->IndexManager(); }
  int32_t IndexID(int32_t i) { return Indexes().IndexDefs().GetDef(i)->ObjectID(); }
  TADLBTreeIndex& BTree(int32_t i) { return dynamic_cast<TADLBTreeIndex&>(Indexes().OpenIndex(IndexID(i))); }
  void Fill(int32_t a, const std::string& b) {
    FCursor.Record().SetAllFieldsNull();
    FCursor.Record().SetFieldData(0, &a);
    FCursor.Record().SetFieldData(1, b.c_str());
  }
  void Insert(int32_t a, const std::string& b) {
    Fill(a, b);
    ASSERT_TRUE(FTable->InsertRecord(FCursor));
  }
  // The A values in the order of index i, read through the index manager.
  std::vector<int32_t> InIndexOrder(int32_t i) {
    std::vector<int32_t> values;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(FCursor.RecordBufferSize()));
    TADLNavigationInfo info;
    info.IndexID = IndexID(i);
    info.GetRecordMode = grmNext;
    info.RecordBuffer = buffer.data();
    info.FirstPosition = true;
    for (;;) {
      Indexes().GetRecordBuffer(TableSession, info);
      if (info.GetRecordResult != grrOK) break;
      int32_t a;
      FCursor.RecordView(buffer.data()).GetFieldData(0, &a);
      values.push_back(a);
    }
    EXPECT_EQ(info.GetRecordResult, grrEOF);
    return values;
  }
  void Check() {
    for (int32_t i = 0; i < 2; ++i) {
      BTree(i).CheckIntegrity(TableSession);
      BTree(i).CheckInvariants(TableSession);
    }
  }

  TTestDatabaseData FDatabase;
  TTestSession FSession{TableSession};
  TTestCursor FCursor;
  TTestTableData* FTable;
};

TEST_F(BTreeTableTest, RecordChangesReachEveryIndex) {
  Indexes().CreateAllIndexes(TableSession);
  for (int32_t a = 1; a <= 300; ++a) Insert(a, "n" + std::to_string((a * 7) % 300));
  FTable->ApplyChanges(FTable->CurrentTableState(), dbstNone, 0);
  Check();
  std::vector<int32_t> byA = InIndexOrder(0);
  ASSERT_EQ(byA.size(), 300u);
  EXPECT_TRUE(std::is_sorted(byA.begin(), byA.end()));
  std::vector<int32_t> byB = InIndexOrder(1);
  ASSERT_EQ(byB.size(), 300u);
  EXPECT_NE(byB, byA);

  // The primary index refuses a second record with A = 5.
  Fill(5, "other");
  EXPECT_FALSE(BTree(0).CanInsertRecord(TableSession, FCursor.CurrentRecordBuffer()));
  Fill(301, "other");
  EXPECT_TRUE(BTree(0).CanInsertRecord(TableSession, FCursor.CurrentRecordBuffer()));

  // Deleting every other record: the indexes lose them, from the stored keys.
  for (int32_t id = 1; id <= 300; id += 2) {
    FCursor.CurrentRecordID = {id, 0};
    Fill(-1, "changed, not stored");
    ASSERT_TRUE(FTable->DeleteRecord(FCursor));
  }
  FTable->ApplyChanges(FTable->CurrentTableState(), dbstNone, 0);
  Check();
  EXPECT_EQ(InIndexOrder(0).size(), 150u);
  EXPECT_EQ(InIndexOrder(1).size(), 150u);
  EXPECT_EQ(BTree(0).HeldPageCount(), 0);
}

}  // namespace
}  // namespace adl
