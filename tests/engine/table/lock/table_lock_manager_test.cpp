#include "engine/table/lock/table_lock_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/sync/wait_timing.h"
#include "engine/table/cache/file_board.h"
#include "rtl/base/system.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::TTestDatabaseData;
using test::TTestTableData;

constexpr TADLRecordID RecordA{7, 1};
constexpr TADLRecordID RecordB{7, 2};

template <typename Predicate>
bool Eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// A tick that stands still until the test moves it, or moves by Step on
// every read.
class FakeTicks {
public:
  explicit FakeTicks(uint32_t start, uint32_t step = 0) : FNow(start), FStep(step) {
    rtl::SetTickSource([this] { return FNow.fetch_add(FStep) + FStep; });
  }
  ~FakeTicks() { rtl::SetTickSource(nullptr); }
  void Set(uint32_t now) { FNow = now; }
  uint32_t Now() const { return FNow; }

private:
  std::atomic<uint32_t> FNow;
  uint32_t FStep;
};

// One table of a database with the given lock parameters.
class LockManagerTest : public ::testing::Test {
protected:
  void UseLockParams(int32_t retryCount, int32_t delay) {
    FDatabase.LockParams() = {retryCount, delay};
    FTable = std::make_unique<TTestTableData>(&FDatabase);
  }
  TADLTableLockManager& Locks() { return *FTable->LockManager(); }
  bool Lock(int32_t session, TADLLockType kind, const TADLRecordID* record = nullptr, bool inTransaction = false) {
    bool granted = Locks().LockTable(session, kind, record, inTransaction);
    Locks().CheckInvariants();
    return granted;
  }

  TTestDatabaseData FDatabase;
  std::unique_ptr<TTestTableData> FTable = std::make_unique<TTestTableData>(&FDatabase);
};

TEST_F(LockManagerTest, CreateWithoutTableDataRaises) {
  EXPECT_EQ(test::CodeOf([] { TADLTableLockManager manager(nullptr, false); }), 11944);
}

// What another session holds against what a session asks for; with a wait
// budget of 0 a refusal answers at once.
TEST_F(LockManagerTest, CompatibilityBetweenTwoSessions) {
  const TADLLockType kinds[] = {ltIS, ltS, ltIRW, ltRW, ltU, ltX};
  // Rows: requested; columns: held by the other session.
  const bool granted[6][6] = {
      {true, true, true, true, true, false},    // ltIS
      {true, true, true, false, true, true},    // ltS
      {true, true, false, false, true, true},   // ltIRW
      {true, false, false, false, true, true},  // ltRW
      {true, true, true, true, false, true},    // ltU, on the same record
      {false, true, true, true, true, false},   // ltX
  };
  for (int requested = 0; requested < 6; ++requested) {
    for (int held = 0; held < 6; ++held) {
      UseLockParams(0, 0);
      ASSERT_TRUE(Lock(1, kinds[held], &RecordA));
      EXPECT_EQ(Lock(2, kinds[requested], &RecordA), granted[requested][held])
          << "requested " << requested << ", held " << held;
      // Both give everything back; nothing of either is left.
      Locks().UnlockSessionAll(1);
      Locks().UnlockSessionAll(2);
      Locks().CheckInvariants();
      EXPECT_FALSE(Locks().SessionLockInfo(1));
      EXPECT_FALSE(Locks().SessionLockInfo(2));
      EXPECT_EQ(Locks().TableLockInfo().NumLockS, 0u);
    }
  }
}

TEST_F(LockManagerTest, RecordLocksConflictOnTheSameRecordOnly) {
  UseLockParams(0, 0);
  ASSERT_TRUE(Lock(1, ltU, &RecordA));
  EXPECT_TRUE(Lock(2, ltU, &RecordB));
  EXPECT_FALSE(Lock(3, ltU, &RecordA));
  Locks().UnlockTable(1, ltU);
  EXPECT_TRUE(Lock(3, ltU, &RecordA));
}

TEST_F(LockManagerTest, ASessionsOwnLocksNeverStandInItsWay) {
  UseLockParams(0, 0);
  ASSERT_TRUE(Lock(1, ltIS));
  ASSERT_TRUE(Lock(1, ltS));
  // The holder of the only ltS may write, and may then use the table alone.
  EXPECT_TRUE(Lock(1, ltRW));
  EXPECT_TRUE(Lock(1, ltX));
  // ltX covers every further request.
  EXPECT_TRUE(Lock(1, ltU, &RecordA));
  ASSERT_TRUE(Lock(2, ltS) == false);
  Locks().UnlockSessionAll(1);
  // Two readers: neither may write now.
  ASSERT_TRUE(Lock(1, ltS));
  ASSERT_TRUE(Lock(2, ltS));
  EXPECT_FALSE(Lock(1, ltRW));
  Locks().UnlockTable(2, ltS);
  EXPECT_TRUE(Lock(1, ltRW));
}

TEST_F(LockManagerTest, RefusedRequestGivesUpAfterTheWaitBudget) {
  struct Case {
    int32_t retryCount;
    int32_t delay;
    uint32_t minElapsed;
    uint32_t maxElapsed;
  };
  // Default budget 1000 ms; a budget of 0 gives up once the tick moved.
  for (Case c : {Case{1000, 1, 1001, 1100}, Case{0, 0, 1, 30}}) {
    UseLockParams(c.retryCount, c.delay);
    ASSERT_TRUE(Lock(1, ltRW));
    FakeTicks ticks(4294967295u - 500, 7);  // across the wrap
    const uint32_t start = ticks.Now();
    EXPECT_FALSE(Lock(2, ltS));
    const uint32_t elapsed = GetTicksElapsed(ticks.Now(), start);
    EXPECT_GE(elapsed, c.minElapsed);
    EXPECT_LE(elapsed, c.maxElapsed);
    // The request held nothing: its entry is gone.
    EXPECT_FALSE(Locks().SessionLockInfo(2));
    EXPECT_EQ(Locks().WaitingCount(), 0);
  }
}

TEST_F(LockManagerTest, TheLongerWaiterGoesFirst) {
  UseLockParams(1000, 1);
  FakeTicks ticks(1000);
  ASSERT_TRUE(Lock(3, ltS));
  std::thread older([&] { EXPECT_TRUE(Locks().LockTable(1, ltRW, nullptr, false)); });
  ASSERT_TRUE(Eventually([&] { return Locks().WaitingCount() == 1; }));
  ticks.Set(1400);
  std::atomic<bool> newerGranted{false};
  std::thread newer([&] {
    EXPECT_TRUE(Locks().LockTable(2, ltRW, nullptr, false));
    newerGranted = true;
  });
  ASSERT_TRUE(Eventually([&] { return Locks().WaitingCount() == 2; }));
  // Free for both: the older waiter takes it, the newer keeps waiting.
  Locks().UnlockTable(3, ltS);
  older.join();
  EXPECT_EQ(Locks().TableLockInfo().LockRWSessionID, 1);
  EXPECT_FALSE(newerGranted);
  EXPECT_EQ(Locks().WaitingCount(), 1);
  Locks().UnlockTable(1, ltRW);
  newer.join();
  EXPECT_EQ(Locks().TableLockInfo().LockRWSessionID, 2);
  Locks().CheckInvariants();
}

TEST_F(LockManagerTest, ATransactionKeepsItsLastOpenUntilItEnds) {
  UseLockParams(0, 0);
  ASSERT_TRUE(Lock(1, ltIS));
  ASSERT_TRUE(Lock(1, ltIRW, nullptr, true));
  // A kind the transaction keeps is granted at once.
  EXPECT_TRUE(Lock(1, ltIRW, nullptr, true));
  EXPECT_EQ(Locks().SessionLockInfo(1)->NumLocksIRW, 1u);
  Locks().UnlockTable(1, ltIS);  // the session's cursor closes
  EXPECT_EQ(Locks().SessionLockInfo(1)->NumLocksIS, 1u);
  EXPECT_TRUE(Locks().TransactionLockInfo(1)->IS);
  EXPECT_FALSE(Lock(2, ltX));
  Locks().FinishTransaction(1);
  Locks().CheckInvariants();
  EXPECT_FALSE(Locks().SessionLockInfo(1));
  EXPECT_FALSE(Locks().TransactionLockInfo(1));
  EXPECT_TRUE(Lock(2, ltX));
}

TEST_F(LockManagerTest, TheCommitLockIsOneAttemptThatKeepsWaiting) {
  UseLockParams(0, 0);
  // Without a transaction record the answer is the table's exclusive flag.
  EXPECT_FALSE(Locks().TryToLockRWForCommit(1));
  ASSERT_TRUE(Lock(1, ltIRW, nullptr, true));
  ASSERT_TRUE(Lock(2, ltS));
  EXPECT_FALSE(Locks().TryToLockRWForCommit(1));
  EXPECT_TRUE(Locks().SessionLockInfo(1)->IsWaiting);
  Locks().UnlockTable(2, ltS);
  EXPECT_TRUE(Locks().TryToLockRWForCommit(1));
  EXPECT_TRUE(Locks().TransactionLockInfo(1)->RW);
  Locks().FinishTransaction(1);
  Locks().CheckInvariants();
  EXPECT_EQ(Locks().TableLockInfo().LockRWSessionID, -1);
  EXPECT_EQ(Locks().TableLockInfo().LockIRWSessionID, -1);
}

// The lock file's side, recorded.
class FileServerTest : public LockManagerTest {
protected:
  void SetUp() override {
    UseLockParams(0, 0);
    FManager = std::make_unique<TADLTableLockManager>(FTable.get(), true);
    FManager->SetLockTableInFileServer([this](const TADLSessionLockInfo& entry) {
      Calls.push_back("lock " + std::to_string(entry.WaitLockType));
      return Grant;
    });
    FManager->SetUnlockTableInFileServer([this](const TADLSessionLockInfo& entry) {
      Calls.push_back("unlock " + std::to_string(entry.WaitLockType) + (entry.WithIRW ? " with 2" : ""));
      return true;
    });
    FManager->SetClearWaitLevelInFileServer(
        [this](const TADLSessionLockInfo& entry) { Calls.push_back("clear " + std::to_string(entry.WaitLockType)); });
  }

  // Before the manager, which calls the lock file when it goes.
  std::vector<std::string> Calls;
  bool Grant = true;
  std::unique_ptr<TADLTableLockManager> FManager;
};

TEST_F(FileServerTest, ReleasingAllReleasesEveryKindHeldInTheLockFile) {
  for (TADLLockType kind : {ltIS, ltIS, ltS, ltS, ltS, ltIRW, ltRW, ltU, ltX})
    ASSERT_TRUE(FManager->LockTable(1, kind, &RecordA, false));
  // Requests covered by what the session holds do not ask the lock file.
  EXPECT_EQ(Calls, (std::vector<std::string>{"lock 0", "lock 1", "lock 2", "lock 3", "lock 4", "lock 5"}));
  Calls.clear();
  FManager->UnlockSessionAll(1);
  FManager->CheckInvariants();
  EXPECT_EQ(Calls, (std::vector<std::string>{"unlock 0", "unlock 1", "unlock 2", "unlock 3", "unlock 4", "unlock 5"}));
  EXPECT_FALSE(FManager->SessionLockInfo(1));
  const TADLTableLockInfo table = FManager->TableLockInfo();
  EXPECT_EQ(table.NumLockIS + table.NumLockS + table.NumLockU, 0u);
}

TEST_F(FileServerTest, AReadInsideAHeldReadIsCountedWithoutTheLockFile) {
  // A statement's open and read lock, then its record operations' reads.
  ASSERT_TRUE(FManager->LockTable(1, ltIS, nullptr, false));
  ASSERT_TRUE(FManager->LockTable(1, ltS, nullptr, false));
  for (TADLLockType kind : {ltS, ltS, ltIS}) ASSERT_TRUE(FManager->LockTable(1, kind, nullptr, false));
  FManager->CheckInvariants();
  EXPECT_EQ(Calls, (std::vector<std::string>{"lock 0", "lock 1"}));
  EXPECT_EQ(FManager->SessionLockInfo(1)->NumLocksS, 3u);
  EXPECT_EQ(FManager->TableLockInfo().NumLockIS, 2u);
  // Every grant is given back once; only the last gives the kind up.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(FManager->LockTable(2, ltRW, nullptr, false));
    FManager->UnlockTable(1, ltS);
  }
  FManager->CheckInvariants();
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "unlock 1"), 1);
  EXPECT_TRUE(FManager->LockTable(2, ltRW, nullptr, false));
  // The other session's write keeps a new read of the first out.
  EXPECT_FALSE(FManager->LockTable(1, ltS, nullptr, false));
  FManager->CheckInvariants();
}

TEST_F(FileServerTest, AnRWGrantedAgainWhileHeldIsGivenBackOncePerGrant) {
  // A statement's write lock with one operation's write lock inside it:
  // the inner release leaves the table to the statement, which alone gives
  // it back in the lock file.
  ASSERT_TRUE(FManager->LockTable(1, ltRW, nullptr, false));
  ASSERT_TRUE(FManager->LockTable(1, ltRW, nullptr, false));
  FManager->UnlockTable(1, ltRW);
  FManager->CheckInvariants();
  EXPECT_EQ(FManager->TableLockInfo().LockRWSessionID, 1);
  EXPECT_FALSE(FManager->LockTable(2, ltS, nullptr, false));
  FManager->UnlockTable(1, ltRW);
  FManager->CheckInvariants();
  EXPECT_EQ(FManager->TableLockInfo().LockRWSessionID, -1);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "lock 3"), 1);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "unlock 3"), 1);
  // Releasing everything forgets the inner grants too.
  ASSERT_TRUE(FManager->LockTable(1, ltRW, nullptr, false));
  ASSERT_TRUE(FManager->LockTable(1, ltRW, nullptr, false));
  FManager->UnlockSessionAll(1);
  FManager->CheckInvariants();
  EXPECT_TRUE(FManager->LockTable(2, ltRW, nullptr, false));
}

// A transaction's end gives up the commit's RW together with the
// transaction's IRW in one call of the lock file, then the IS it kept.
TEST_F(FileServerTest, ATransactionsEndGivesUpRWAndIRWInOneCall) {
  ASSERT_TRUE(FManager->LockTable(1, ltIS, nullptr, false));
  ASSERT_TRUE(FManager->LockTable(1, ltIRW, nullptr, true));
  ASSERT_TRUE(FManager->TryToLockRWForCommit(1));
  FManager->UnlockTable(1, ltIS);
  Calls.clear();
  FManager->FinishTransaction(1);
  FManager->CheckInvariants();
  EXPECT_EQ(Calls, (std::vector<std::string>{"unlock 3 with 2", "unlock 0"}));
  EXPECT_FALSE(FManager->SessionLockInfo(1));
  EXPECT_TRUE(FManager->LockTable(2, ltIRW, nullptr, true));
  EXPECT_TRUE(FManager->TryToLockRWForCommit(2));
}

TEST_F(FileServerTest, ARefusalOfTheLockFileLeavesTheRequestWaitingUntilItGivesUp) {
  ASSERT_TRUE(FManager->LockTable(1, ltIS, nullptr, false));
  Grant = false;
  Calls.clear();
  EXPECT_FALSE(FManager->LockTable(1, ltS, nullptr, false));
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls.front(), "lock 1");
  // The session keeps its open; its wait is withdrawn from the lock file.
  EXPECT_EQ(Calls.back(), "clear 1");
  EXPECT_EQ(FManager->SessionLockInfo(1)->NumLocksIS, 1u);
  EXPECT_FALSE(FManager->SessionLockInfo(1)->IsWaiting);
  // So is that of a session holding nothing (an open's look before its IS),
  // whose entry then goes.
  Calls.clear();
  EXPECT_FALSE(FManager->LockTable(2, ltRW, nullptr, false));
  EXPECT_EQ(Calls.back(), "clear 3");
  EXPECT_FALSE(FManager->SessionLockInfo(2));
  FManager->CheckInvariants();
}

TEST_F(FileServerTest, AMissingCallSwitchesTheLockFileOff) {
  FManager->SetLockTableInFileServer(nullptr);
  EXPECT_TRUE(FManager->LockTable(1, ltS, nullptr, false));
  EXPECT_FALSE(FManager->FileServer());
  FManager->UnlockTable(1, ltS);
  EXPECT_TRUE(Calls.empty());
}

// Two processes sharing the file's board, each a manager with a lock file
// of its own making that grants what the test lets it.
class BoardTest : public LockManagerTest {
protected:
  using TQueue = TADLFileBoard::TWriterQueue;

  void SetUp() override {
    // A wait budget of a second: a read defers to writers for 2 ms of it.
    UseLockParams(100, 10);
    FBoard = TADLFileBoard::OpenNamed("/adl-lock-board-test-" + std::to_string(getpid()), 0600, geteuid());
    ASSERT_NE(FBoard, nullptr);
    FDatabase.Pages().Board = FBoard.get();
  }
  void TearDown() override { FDatabase.Pages().Board = nullptr; }

  std::unique_ptr<TADLTableLockManager> Process(std::function<bool()> grant) {
    auto manager = std::make_unique<TADLTableLockManager>(FTable.get(), true);
    manager->SetLockTableInFileServer([grant](const TADLSessionLockInfo&) { return grant(); });
    manager->SetUnlockTableInFileServer([](const TADLSessionLockInfo&) { return true; });
    manager->SetClearWaitLevelInFileServer([](const TADLSessionLockInfo&) {});
    return manager;
  }
  TQueue Writers() const { return FBoard->TableWriterQueue(FTable->TableID()); }
  TADLFileBoard::TWaitPoint Releases() const { return FBoard->TableWaitPoint(FTable->TableID()); }

  std::unique_ptr<TADLFileBoard> FBoard;
};

TEST_F(BoardTest, ANewReadLetsAWaitingWriterOfAnotherProcessGoFirst) {
  FakeTicks ticks(5000);  // standing still: only the writer's grant ends the deferral
  std::atomic<bool> writerRefused{true};
  std::mutex lock;
  std::vector<std::string> granted;
  auto note = [&](const char* who) {
    std::lock_guard guard(lock);
    granted.emplace_back(who);
    return true;
  };
  auto writer = Process([&] { return !writerRefused && note("write"); });
  auto reader = Process([&] { return note("read"); });
  std::future<bool> write = std::async(std::launch::async, [&] { return writer->LockTable(1, ltRW, nullptr, false); });
  ASSERT_TRUE(Eventually([&] { return TQueue::HasWriters(Writers().State()); }));
  std::future<bool> read = std::async(std::launch::async, [&] { return reader->LockTable(2, ltS, nullptr, false); });
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  writerRefused = false;
  EXPECT_TRUE(write.get());
  EXPECT_TRUE(read.get());
  EXPECT_EQ(granted, (std::vector<std::string>{"write", "read"}));
  EXPECT_FALSE(TQueue::HasWriters(Writers().State()));
  EXPECT_EQ(TQueue::Grants(Writers().State()), 1u);
  writer->CheckInvariants();
  reader->CheckInvariants();
}

TEST_F(BoardTest, AReadDefersForAMomentAtMostAndForgetsWritersThatGotNoGrant) {
  auto reader = Process([] { return true; });
  {
    // A session holding a read is not kept from its next one (the writer
    // would wait for it), however long the writers wait.
    FakeTicks ticks(5000);
    ASSERT_TRUE(reader->LockTable(2, ltS, nullptr, false));
    Writers().Join();
    std::future<bool> again = std::async(std::launch::async, [&] { return reader->LockTable(2, ltS, nullptr, false); });
    ASSERT_EQ(again.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(again.get());
    reader->UnlockSessionAll(2);
  }
  // A writer that died waiting: every tick read moves the clock on, the read
  // waits out its moment and takes the writer for gone.
  FakeTicks ticks(5000, 1);
  EXPECT_TRUE(reader->LockTable(3, ltS, nullptr, false));
  EXPECT_FALSE(TQueue::HasWriters(Writers().State()));
  EXPECT_EQ(TQueue::Grants(Writers().State()), 0u);
}

TEST_F(BoardTest, OnlyAReleaseThatGivesAKindUpInTheLockFileWakesWaiters) {
  auto process = Process([] { return true; });
  ASSERT_TRUE(process->LockTable(1, ltS, nullptr, false));
  ASSERT_TRUE(process->LockTable(1, ltS, nullptr, false));
  const uint32_t before = Releases().ReleaseCount();
  process->UnlockTable(1, ltS);
  EXPECT_EQ(Releases().ReleaseCount(), before);
  process->UnlockTable(1, ltS);
  EXPECT_EQ(Releases().ReleaseCount(), before + 1);
  ASSERT_TRUE(process->LockTable(1, ltU, &RecordA, false));
  process->UnlockTable(1, ltU);
  EXPECT_EQ(Releases().ReleaseCount(), before + 2);
}

}  // namespace
}  // namespace adl
