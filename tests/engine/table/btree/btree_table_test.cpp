// B-tree indexes as a table uses them: made by the index manager on a table
// of the test storage, kept up to date by record insertions, updates and
// deletions, and walked in index order through the index manager, also
// while records change between the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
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

// A reader steps through IB (B, with duplicates, over several leaves) one
// record at a time, forward and backward, while the same session inserts,
// deletes and updates records between some of its steps, also the record it
// stands on. Each step must land where a step over the tree as it is then
// lands: on the record after (before) its own while that is still there
// with the key it read, else on the first record past that key.
TEST_F(BTreeTableTest, StepsInIndexOrderFollowChangesBetweenThem) {
  Indexes().CreateAllIndexes(TableSession);
  std::map<int32_t, std::string> live;  // record number -> B
  int32_t nextNo = 1;
  std::mt19937 random(104);
  const auto someKey = [&] { return "k" + std::to_string(100 + random() % 60); };
  const auto insert = [&] {
    const std::string b = someKey();
    Insert(nextNo, b);
    live[nextNo++] = b;
  };
  for (int32_t i = 0; i < 1500; ++i) insert();
  {
    std::vector<int32_t> pages;
    int64_t entries = 0;
    BTree(1).CollectPages(TableSession, pages, entries);
    ASSERT_GE(pages.size(), 4u);  // a root over three leaves at least
  }
  // The tree's order as it is, read from its pages without the index's
  // cached positions.
  const auto treeOrder = [&] {
    std::vector<int32_t> order;
    TADLKeyPath path;
    for (bool more = BTree(1).MoveToFirst(TableSession, path); more; more = BTree(1).MoveToNext(TableSession, path))
      order.push_back(BTree(1).GetReference(TableSession, path).PageNo);
    return order;
  };
  const auto pickLive = [&] {
    auto it = live.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(random() % live.size()));
    return it->first;
  };

  std::vector<uint8_t> buffer(static_cast<std::size_t>(FCursor.RecordBufferSize()));
  TADLNavigationInfo info;
  info.IndexID = IndexID(1);
  info.RecordBuffer = buffer.data();
  info.FirstPosition = true;
  int32_t current = -1;  // the reader's record, -1 at either end
  std::string seenKey;
  int32_t steps = 0;
  int32_t changes = 0;
  while (steps < 6000) {
    const uint32_t what = random() % 20;
    if (what < 2 && live.size() > 100) {
      // A delete, a third of them of the reader's record.
      const int32_t no = live.contains(current) && random() % 3 == 0 ? current : pickLive();
      FCursor.CurrentRecordID = {no, 0};
      ASSERT_TRUE(FTable->DeleteRecord(FCursor));
      live.erase(no);
      ++changes;
    } else if (what < 4) {
      // An update of B, a third of them of the reader's record.
      const int32_t no = live.contains(current) && random() % 3 == 0 ? current : pickLive();
      uint8_t* edit = FCursor.AllocateRecordBuffer();
      Fill(no, live[no]);
      std::copy_n(FCursor.CurrentRecordBuffer(), FCursor.RecordBufferSize(), edit);
      FCursor.SetEditRecordBuffer(edit);
      const std::string b = someKey();
      Fill(no, b);
      FCursor.CurrentRecordID = {no, 0};
      const bool updated = FTable->UpdateRecord(FCursor);
      FCursor.SetEditRecordBuffer(nullptr);
      FCursor.FreeRecordBuffer(edit);
      ASSERT_TRUE(updated);
      live[no] = b;
      ++changes;
    } else if (what < 6) {
      insert();
      ++changes;
    } else {
      // At an end the reader turns back.
      bool forward = random() % 4 != 0;
      if (info.FirstPosition) forward = true;
      if (info.LastPosition) forward = false;
      const std::vector<int32_t> order = treeOrder();
      int32_t expected = -1;
      if (info.FirstPosition || info.LastPosition) {
        expected = forward ? order.front() : order.back();
      } else if (auto at = std::find(order.begin(), order.end(), current);
                 at != order.end() && live.at(current) == seenKey) {
        if (forward && at + 1 != order.end()) expected = *(at + 1);
        if (!forward && at != order.begin()) expected = *(at - 1);
      } else if (forward) {
        auto past = std::find_if(order.begin(), order.end(), [&](int32_t no) { return live[no] > seenKey; });
        if (past != order.end()) expected = *past;
      } else {
        auto past = std::find_if(order.rbegin(), order.rend(), [&](int32_t no) { return live[no] < seenKey; });
        if (past != order.rend()) expected = *past;
      }
      info.GetRecordMode = forward ? grmNext : grmPrior;
      Indexes().GetRecordBuffer(TableSession, info);
      ++steps;
      if (expected == -1) {
        ASSERT_EQ(info.GetRecordResult, forward ? grrEOF : grrBOF) << "step " << steps;
        ASSERT_TRUE(forward ? info.LastPosition : info.FirstPosition);
        current = -1;
        continue;
      }
      ASSERT_EQ(info.GetRecordResult, grrOK) << "step " << steps;
      ASSERT_EQ(info.RecordID.PageNo, expected) << "step " << steps << (forward ? " forward" : " backward");
      int32_t a = 0;
      FCursor.RecordView(buffer.data()).GetFieldData(0, &a);
      ASSERT_EQ(a, expected);
      current = expected;
      seenKey = live[current];
    }
    if ((steps + changes) % 97 == 0) Check();
  }
  Check();
  EXPECT_GT(changes, 1000);
  EXPECT_EQ(BTree(1).HeldPageCount(), 0);
}

// Two sessions read IB at once, one forward and one backward, a step each
// in turn: the copy of the last leaf a step read is one session's at a time,
// and each reader still sees every record once, in order.
TEST_F(BTreeTableTest, ReadersOfTwoSessionsStepInTurn) {
  Indexes().CreateAllIndexes(TableSession);
  for (int32_t a = 1; a <= 1500; ++a) Insert(a, "k" + std::to_string(100 + (a * 7) % 60));
  FTable->ApplyChanges(FTable->CurrentTableState(), dbstNone, 0);
  std::vector<int32_t> order;
  TADLKeyPath path;
  for (bool more = BTree(1).MoveToFirst(TableSession, path); more; more = BTree(1).MoveToNext(TableSession, path))
    order.push_back(BTree(1).GetReference(TableSession, path).PageNo);
  ASSERT_EQ(order.size(), 1500u);

  struct TReader {
    int32_t SessionID;
    bool Forward;
    std::vector<uint8_t> Buffer;
    TADLNavigationInfo Info;
    std::vector<int32_t> Seen;
  };
  std::vector<TReader> readers;
  for (const auto& [sessionID, forward] : {std::pair{TableSession, true}, std::pair{TableSession + 1, false}}) {
    TReader& reader = readers.emplace_back(TReader{sessionID, forward, {}, {}, {}});
    reader.Buffer.resize(static_cast<std::size_t>(FCursor.RecordBufferSize()));
    reader.Info.IndexID = IndexID(1);
    reader.Info.GetRecordMode = forward ? grmNext : grmPrior;
    reader.Info.FirstPosition = forward;
    reader.Info.LastPosition = !forward;
  }
  for (bool more = true; more;) {
    more = false;
    for (TReader& reader : readers) {
      reader.Info.RecordBuffer = reader.Buffer.data();
      Indexes().GetRecordBuffer(reader.SessionID, reader.Info);
      if (reader.Info.GetRecordResult != grrOK) continue;
      reader.Seen.push_back(reader.Info.RecordID.PageNo);
      more = true;
    }
  }
  EXPECT_EQ(readers[0].Seen, order);
  EXPECT_EQ(readers[1].Seen, std::vector<int32_t>(order.rbegin(), order.rend()));
  for (int32_t sessionID : {TableSession, TableSession + 1}) BTree(1).CheckInvariants(sessionID);
}

}  // namespace
}  // namespace adl
