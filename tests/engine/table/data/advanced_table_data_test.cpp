// Shared tables and transactions: what a second session sees, which
// session may write, commits and rollbacks, and failed changes leaving
// nothing behind.
#include "engine/table/data/advanced_table_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "engine/table/data/transaction.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/lock/table_lock_manager.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::AddField;
using test::AddIndex;
using test::TTestCursor;
using test::TTestDatabaseData;
using test::TTestSession;
using test::TTestTableData;

using Values = std::vector<int32_t>;

// Tables (A integer, N autoincrement, primary key PK on A) opened by sessions 1 and 2, with
// a wait budget of 50 ms.
class SharedTableTest : public ::testing::Test {
protected:
  SharedTableTest() {
    FDatabase.LockParams() = {50, 1};
    FTable = Create(FCursor1, u"T");
    FCursor2.OpenOn(*FTable);
  }

  TTestTableData* Create(TTestCursor& cursor, std::u16string_view name) {
    auto* table = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(cursor));
    TADLFieldDefs fields;
    AddField(fields, u"A", aftInteger);
    AddField(fields, u"N", aftAutoInc);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"PK", {u"A"}, true);
    TADLConstraintDefs constraints;
    table->CreateTable(cursor, fields, indexes, constraints);
    // The index roots exist before any transaction: one made inside a
    // rolled-back transaction would leave its definition behind.
    table->IndexManager()->CreateAllIndexes(1);
    table->ApplyChanges(table->TableState().TableState, dbstNone, 0);
    cursor.OpenOn(*table);
    EXPECT_EQ(table->TableName(), name);
    return table;
  }
  static bool Insert(TTestTableData& table, TTestCursor& cursor, int32_t a) {
    cursor.Record().SetAllFieldsNull();
    cursor.Record().SetFieldData(0, &a);
    return table.InsertRecord(cursor);
  }
  bool Insert(TTestCursor& cursor, int32_t a) { return Insert(*FTable, cursor, a); }
  // The A values of the records as a session sees them.
  // The A values in the order of the primary index, as a session sees them.
  Values InIndexOrder(int32_t session) {
    Values values;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(FCursor1.RecordBufferSize()));
    TADLNavigationInfo info;
    info.SessionID = session;
    info.IndexID = FTable->IndexManager()->IndexDefs().GetDef(0)->ObjectID();
    info.GetRecordMode = grmNext;
    info.RecordBuffer = buffer.data();
    info.FirstPosition = true;
    for (;;) {
      FTable->IndexManager()->GetRecordBuffer(session, info);
      if (info.GetRecordResult != grrOK) break;
      int32_t a;
      FCursor1.RecordView(buffer.data()).GetFieldData(0, &a);
      values.push_back(a);
    }
    return values;
  }
  Values Seen(TTestTableData& table, int32_t session) {
    Values values;
    for (const auto& [id, bytes] : table.Records().View(session)) {
      int32_t a;
      FCursor1.RecordView(bytes.data()).GetFieldData(0, &a);
      values.push_back(a);
    }
    return values;
  }
  Values Seen(int32_t session) { return Seen(*FTable, session); }
  // After every completed change: no failure flag, no holder left over,
  // the lock table consistent.
  void CheckSettled(TTestTableData& table) {
    EXPECT_EQ(table.TableState().TableFailureFlags & 1, 0);
    EXPECT_EQ(table.LockCount(), table.TransactionCount());
    table.LockManager()->CheckInvariants();
  }
  void CheckSettled() { CheckSettled(*FTable); }

  TTestDatabaseData FDatabase;
  TTestSession FSession1{1};
  TTestSession FSession2{2};
  TTestCursor FCursor1{&FSession1, u"T"};
  TTestCursor FCursor2{&FSession2, u"T"};
  TTestTableData* FTable = nullptr;
};

TEST_F(SharedTableTest, OutsideATransactionAChangeIsAppliedAtOnce) {
  const uint32_t state = FTable->TableState().TableState;
  ASSERT_TRUE(Insert(FCursor1, 1));
  EXPECT_EQ(Seen(2), Values{1});
  EXPECT_EQ(FTable->TableState().TableState, state + 1);
  EXPECT_EQ(FTable->TableState().LastTableOperation, ltoInsert);
  EXPECT_TRUE(FTable->IsRecordExists(FCursor1));
  // The write lock went with the operation.
  EXPECT_FALSE(FTable->LockManager()->SessionLockInfo(1));
  CheckSettled();
}

TEST_F(SharedTableTest, InsideATransactionChangesStayPrivateUntilTheCommit) {
  FSession1.StartTransaction(&FDatabase);
  ASSERT_TRUE(Insert(FCursor1, 1));
  EXPECT_EQ(Seen(1), Values{1});
  EXPECT_EQ(Seen(2), Values{});
  EXPECT_EQ(FTable->TransactionSessionID(), 1);
  // Another session reads meanwhile, but its write waits for the
  // transaction and gives up.
  FCursor2.CurrentRecordID = {1, 0};
  EXPECT_FALSE(FTable->IsRecordExists(FCursor2));
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor2, 5); }), 11897);
  // A second transaction cannot touch the table either.
  FSession2.StartTransaction(&FDatabase);
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor2, 5); }), 11897);
  FSession2.Rollback();

  FSession1.Commit();
  EXPECT_EQ(Seen(2), Values{1});
  EXPECT_EQ(FTable->TransactionSessionID(), -1);
  EXPECT_EQ(FTable->TableState().LastTableOperation, ltoCommit);
  EXPECT_FALSE(FTable->LockManager()->SessionLockInfo(1));
  CheckSettled();
  // After the commit the other session gets the table.
  FSession2.StartTransaction(&FDatabase);
  EXPECT_TRUE(Insert(FCursor2, 5));
  FSession2.Commit();
  EXPECT_EQ(Seen(1), (Values{1, 5}));
  CheckSettled();
}

TEST_F(SharedTableTest, AReadInATransactionHoldsTheTableWithoutWriting) {
  FSession1.StartTransaction(&FDatabase);
  FCursor1.CurrentRecordID = {1, 0};
  EXPECT_FALSE(FTable->IsRecordExists(FCursor1));
  EXPECT_EQ(FTable->TransactionSessionID(), -1);
  EXPECT_EQ(FTable->LockManager()->TableLockInfo().LockIRWSessionID, 1);
  // A later write needs no new lock and makes the session the writer.
  ASSERT_TRUE(Insert(FCursor1, 1));
  EXPECT_EQ(FTable->TransactionSessionID(), 1);
  EXPECT_EQ(FSession1.CurrentTransaction()->TableDataList().size(), 1u);
  FSession1.Rollback();
  EXPECT_EQ(Seen(2), Values{});
  EXPECT_EQ(FTable->LockManager()->TableLockInfo().LockIRWSessionID, -1);
  CheckSettled();
}

// A key search holds the table as any read does, also where it takes one
// descent of the index (a unique key in a transaction, which keeps no read
// ahead).
TEST_F(SharedTableTest, AKeySearchInATransactionHoldsTheTable) {
  ASSERT_TRUE(Insert(FCursor1, 7));
  FCursor1.SetIndexName(u"PK");
  std::vector<uint8_t> key(static_cast<std::size_t>(FCursor1.KeyBufferSize()));
  FCursor1.InternalInitKeyBuffer(key.data());
  const int32_t a = 7;
  FCursor1.RecordView(key.data()).SetFieldData(0, &a);
  FCursor1.SetKeyBuffer(key.data());
  FCursor1.SetKeyFieldCount(1);
  FSession1.StartTransaction(&FDatabase);
  EXPECT_TRUE(FTable->FindKey(FCursor1, scEqual));
  EXPECT_EQ(FTable->LockManager()->TableLockInfo().LockIRWSessionID, 1);
  FCursor1.SetKeyBuffer(nullptr);
  FSession1.Rollback();
  CheckSettled();
}

TEST_F(SharedTableTest, AnExclusiveTableTakesNoLocksButJoinsTheTransactionOnce) {
  FTable->SetExclusive(true);
  FSession1.StartTransaction(&FDatabase);
  ASSERT_TRUE(Insert(FCursor1, 1));
  ASSERT_TRUE(Insert(FCursor1, 2));
  EXPECT_FALSE(FTable->LockManager()->SessionLockInfo(1));
  EXPECT_EQ(FTable->TransactionCount(), 1u);
  EXPECT_EQ(FSession1.CurrentTransaction()->TableDataList().size(), 1u);
  EXPECT_EQ(FTable->TransactionSessionID(), 1);

  // Another session's transaction that gets the table while this one
  // writes it may not write.
  FTable->SetExclusive(false);
  FSession2.StartTransaction(&FDatabase);
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor2, 5); }), 11943);
  FSession2.Rollback();
  FTable->SetExclusive(true);

  FSession1.Commit();
  EXPECT_EQ(Seen(2), (Values{1, 2}));
  EXPECT_EQ(FTable->TransactionCount(), 0u);
}

TEST_F(SharedTableTest, ACommitThatCannotLockRollsBack) {
  FSession1.StartTransaction(&FDatabase);
  ASSERT_TRUE(Insert(FCursor1, 1));
  ASSERT_TRUE(FTable->TryToLockTableS(2, false));
  EXPECT_EQ(test::CodeOf([&] { FSession1.Commit(); }), 10826);
  EXPECT_EQ(Seen(1), Values{});
  EXPECT_EQ(FTable->TransactionSessionID(), -1);
  FTable->TryToUnlockTableS(2);
  EXPECT_FALSE(FTable->LockManager()->SessionLockInfo(1));
  CheckSettled();
}

TEST_F(SharedTableTest, AFailedInsertLeavesNothingBehind) {
  ASSERT_TRUE(Insert(FCursor1, 1));
  // After the record was stored, and after the index took it too.
  FTable->Records().FailAfterAdd = true;
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor1, 2); }), 99999);
  FTable->Records().FailAfterAdd = false;
  EXPECT_EQ(Seen(1), Values{1});
  EXPECT_EQ(InIndexOrder(1), Values{1});
  // Before anything changed: a constraint check.
  FTable->ConstraintCheck = [](TADLCursor&) { throw EADLException(12345, u"check"); };
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor1, 4); }), 12345);
  EXPECT_EQ(FCursor1.ErrorCode(), -8);
  FTable->ConstraintCheck = nullptr;
  EXPECT_TRUE(Insert(FCursor1, 2));
  EXPECT_EQ(Seen(2), (Values{1, 2}));
  EXPECT_EQ(InIndexOrder(2), (Values{1, 2}));
  CheckSettled();
  // A failed apply that nothing showed to have left the stored records as
  // they were (no cache put pages back) leaves the table marked, and a
  // later change keeps the mark: only a repair clears it.
  FTable->Records().FailApply = true;
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor1, 3); }), 99998);
  FTable->Records().FailApply = false;
  EXPECT_EQ(Seen(1), (Values{1, 2}));
  EXPECT_EQ(InIndexOrder(1), (Values{1, 2}));
  EXPECT_TRUE(Insert(FCursor1, 5));
  EXPECT_EQ(Seen(1), (Values{1, 2, 5}));
  EXPECT_EQ(FTable->TableState().TableFailureFlags & 1, 1);
}

TEST_F(SharedTableTest, AFailedChangeInTheWritingTransactionRollsItBack) {
  FSession1.StartTransaction(&FDatabase);
  ASSERT_TRUE(Insert(FCursor1, 1));
  // A check that fails before any change leaves the transaction going.
  FTable->ConstraintCheck = [](TADLCursor&) { throw EADLException(12345, u"check"); };
  EXPECT_EQ(test::CodeOf([&] { Insert(FCursor1, 3); }), 12345);
  FTable->ConstraintCheck = nullptr;
  EXPECT_FALSE(FSession1.CurrentTransaction()->IsFinished());
  // A failure after the change takes the whole transaction back, and says so.
  FTable->Records().FailAfterAdd = true;
  const EADLException failure = test::RaisedBy([&] { Insert(FCursor1, 2); });
  FTable->Records().FailAfterAdd = false;
  EXPECT_EQ(failure.NativeError(), 99999);
  EXPECT_NE(std::u16string(failure.Message()).find(u"the transaction was rolled back"), std::u16string::npos);
  EXPECT_TRUE(FSession1.CurrentTransaction()->IsFinished());
  FSession1.Rollback();
  EXPECT_EQ(Seen(1), Values{});
  EXPECT_EQ(FTable->TransactionSessionID(), -1);
  EXPECT_FALSE(FTable->LockManager()->SessionLockInfo(1));
  CheckSettled();
  EXPECT_TRUE(Insert(FCursor1, 1));
}

TEST_F(SharedTableTest, ACommitFailingAfterOtherTablesNamesThem) {
  TTestCursor cursorU(&FSession1, u"U");
  TTestTableData* tableU = Create(cursorU, u"U");
  FSession1.StartTransaction(&FDatabase);
  ASSERT_TRUE(Insert(FCursor1, 1));
  ASSERT_TRUE(Insert(*tableU, cursorU, 7));
  tableU->Records().FailApply = true;
  const EADLException failure = test::RaisedBy([&] { FSession1.Commit(); });
  tableU->Records().FailApply = false;
  EXPECT_EQ(failure.NativeError(), 99998);
  EXPECT_NE(std::u16string(failure.Message()).find(u"after tables 'T' were committed"), std::u16string::npos);
  EXPECT_EQ(Seen(2), Values{1});
  EXPECT_EQ(Seen(*tableU, 2), Values{});
  EXPECT_EQ(tableU->TransactionSessionID(), -1);
  EXPECT_EQ(FTable->LockCount(), FTable->TransactionCount());
  FTable->LockManager()->CheckInvariants();
  // Part of the transaction is stored: both tables it wrote keep the mark
  // of a change in progress, U's apply failed halfway as far as it can tell.
  EXPECT_NE(std::u16string(failure.Message()).find(u"marked as damaged"), std::u16string::npos);
  EXPECT_EQ(FTable->TableState().TableFailureFlags & 1, 1);
  EXPECT_EQ(tableU->TableState().TableFailureFlags & 1, 1);
  EXPECT_FALSE(tableU->LockManager()->SessionLockInfo(1));
}

TEST_F(SharedTableTest, AnUnfinishedTransactionIsRolledBackWhenFreed) {
  FSession1.StartTransaction(&FDatabase);
  ASSERT_TRUE(Insert(FCursor1, 1));
  FSession1.FreeTransaction();
  EXPECT_EQ(Seen(1), Values{});
  EXPECT_EQ(FTable->TransactionSessionID(), -1);
  EXPECT_FALSE(FTable->LockManager()->SessionLockInfo(1));
  CheckSettled();
}

TEST_F(SharedTableTest, DeleteStandsOnTheNextRecordElseThePriorOne) {
  for (int32_t a : {10, 20, 30}) ASSERT_TRUE(Insert(FCursor1, a));
  FCursor1.CurrentRecordID = {2, 0};
  ASSERT_TRUE(FTable->DeleteRecord(FCursor1));
  EXPECT_EQ(FCursor1.CurrentRecordID, (TADLRecordID{3, 0}));
  ASSERT_TRUE(FTable->DeleteRecord(FCursor1));
  EXPECT_EQ(FCursor1.CurrentRecordID, (TADLRecordID{1, 0}));
  EXPECT_FALSE(FCursor1.FirstPosition);
  ASSERT_TRUE(FTable->DeleteRecord(FCursor1));
  EXPECT_TRUE(FCursor1.FirstPosition);
  EXPECT_EQ(Seen(2), Values{});
  EXPECT_EQ(FTable->TableState().LastTableOperation, ltoDelete);
  CheckSettled();
  EXPECT_EQ(test::CodeOf([&] { FTable->DeleteRecord(FCursor1); }), 11921);
}

TEST_F(SharedTableTest, UpdateAndEditTakeTheRecordLock) {
  ASSERT_TRUE(Insert(FCursor1, 1));
  for (TTestCursor* cursor : {&FCursor1, &FCursor2}) {
    cursor->CurrentRecordID = {1, 0};
    cursor->FirstPosition = cursor->LastPosition = false;
  }
  FTable->EditRecord(FCursor1);
  // The other session may neither edit nor delete the record meanwhile.
  EXPECT_EQ(test::CodeOf([&] { FTable->EditRecord(FCursor2); }), 10583);
  EXPECT_EQ(test::CodeOf([&] { FTable->DeleteRecord(FCursor2); }), 10562);
  // The indexes find the old keys in the edit buffer.
  std::vector<uint8_t> old(FCursor1.CurrentRecordBuffer(),
                           FCursor1.CurrentRecordBuffer() + FCursor1.RecordBufferSize());
  FCursor1.SetEditRecordBuffer(old.data());
  int32_t a = 2;
  FCursor1.Record().SetFieldData(0, &a);
  ASSERT_TRUE(FTable->UpdateRecord(FCursor1));
  FCursor1.SetEditRecordBuffer(nullptr);
  EXPECT_EQ(InIndexOrder(2), Values{2});
  EXPECT_EQ(Seen(2), Values{2});
  FTable->EditRecord(FCursor2);
  FTable->TryToUnlockRecordU(2);
  CheckSettled();
  FCursor1.CurrentRecordID = {9, 0};
  EXPECT_EQ(test::CodeOf([&] { FTable->UpdateRecord(FCursor1); }), 11916);
}

TEST_F(SharedTableTest, TheAutoincrementSequenceContinuesAfterASetValue) {
  ASSERT_TRUE(Insert(FCursor1, 1));
  EXPECT_EQ(FTable->LastAutoincValue(1, &FSession1), 1);
  const uint32_t state = FTable->TableState().TableState;
  FTable->SetLastAutoincValue(10, 1, FCursor1);
  EXPECT_EQ(FTable->TableState().TableState, state + 1);
  EXPECT_EQ(FTable->TableState().LastTableOperation, ltoSetAutoInc);
  ASSERT_TRUE(Insert(FCursor1, 2));
  EXPECT_EQ(FTable->LastAutoincValue(1, &FSession1), 11);
  CheckSettled();
}

class TSessionWithoutTransactions : public test::TStubSession {
public:
  TSessionWithoutTransactions() { SetSessionID(3); }
  bool GetInTransaction() override { return true; }
};

TEST_F(SharedTableTest, OnlyASessionWithTransactionsMayWorkInOne) {
  TSessionWithoutTransactions session;
  EXPECT_EQ(test::CodeOf([&] { FTable->LockTable(false, &session, 11895, false); }), 11909);
  CheckSettled();
}

// A table whose most-updated data cannot be loaded.
class TUnloadableTable : public TTestTableData {
public:
  using TTestTableData::TTestTableData;
  bool Fail = true;
  void LoadMostUpdatedData(int32_t sessionID) override {
    if (Fail) throw EADLException(12346, u"cannot load");
    TTestTableData::LoadMostUpdatedData(sessionID);
  }
};

TEST_F(SharedTableTest, AFailedReloadGivesTheGrantBack) {
  TUnloadableTable table(&FDatabase);
  EXPECT_EQ(test::CodeOf([&] { table.LockTable(true, &FSession2, 11897, false); }), 12346);
  EXPECT_FALSE(table.LockManager()->SessionLockInfo(2));
  EXPECT_EQ(table.LockCount(), 0u);
  // The operation lock is free for another thread.
  table.Fail = false;
  auto other = std::async(std::launch::async, [&] {
    table.LockTable(true, &FSession1, 11897, false);
    table.UnlockTable(true, &FSession1, false);
  });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace adl
