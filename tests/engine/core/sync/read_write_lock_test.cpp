#include "engine/core/sync/read_write_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/error/exception.h"
#include "rtl/text/code_page.h"
#include "rtl/base/system.h"

namespace {

using namespace adl;
using namespace std::chrono_literals;

using Lock = TADLReadWriteThreadSyncByCriticalSections;

// Runs a thread that takes the lock, reports it, and releases it when told.
class Holder {
public:
  Holder(TADLReadWriteThreadSync& sync, bool exclusive)
      : FThread([this, &sync, exclusive] {
          sync.Lock(exclusive);
          FHeld.release();
          FRelease.acquire();
          sync.Unlock();
        }) {
    FHeld.acquire();
  }
  ~Holder() {
    if (FThread.joinable()) Release();
  }
  void Release() {
    FRelease.release();
    FThread.join();
  }

private:
  std::binary_semaphore FHeld{0};
  std::binary_semaphore FRelease{0};
  std::thread FThread;
};

// Polls until `done` holds: how a test sees another thread reach a state
// (held back by a lock, say). False when it never does, so that a broken
// lock fails the test instead of hanging it.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// True once a waiter was refused after `refusals` was read: it tried the
// lock in the state the test set up before that, and was held back.
bool RefusedAgain(const Lock& lock, uint64_t refusals) {
  return Eventually([&] { return lock.Refusals() > refusals; });
}

class FakeTicks {
public:
  explicit FakeTicks(uint32_t start) : FNow(start) {
    rtl::SetTickSource([this] { return FNow.load(); });
  }
  ~FakeTicks() { rtl::SetTickSource(nullptr); }
  void Set(uint32_t now) { FNow = now; }

private:
  std::atomic<uint32_t> FNow;
};

TEST(ReadWriteLock, ReadersShareAndAWriterWaitsForAllOfThem) {
  Lock lock;
  lock.WaitAndLockForRead();
  Holder otherReader(lock, false);
  EXPECT_EQ(lock.Active(), 2);

  std::atomic<bool> written{false};
  std::jthread writer([&] {
    lock.WaitAndLockForWrite();
    written = true;
    lock.Unlock();
  });
  ASSERT_TRUE(Eventually([&] { return lock.Waiting() == 1; }));
  EXPECT_FALSE(written);
  lock.Unlock();
  // One reader left: the writer, woken by the unlock, is refused again.
  ASSERT_TRUE(RefusedAgain(lock, lock.Refusals()));
  EXPECT_FALSE(written);
  otherReader.Release();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(lock.Active(), 0);
  EXPECT_EQ(lock.ActiveThreadID(), -1);
}

TEST(ReadWriteLock, TheWriterNestsReadAndWriteHolds) {
  Lock lock;
  lock.WaitAndLockForWrite();
  lock.WaitAndLockForRead();
  lock.WaitAndLockForWrite();
  EXPECT_EQ(lock.Active(), -3);
  EXPECT_EQ(lock.ActiveThreadID(), static_cast<int32_t>(rtl::GetCurrentThreadId()));
  for (int i = 0; i < 3; ++i) lock.Unlock();
  EXPECT_EQ(lock.Active(), 0);
  EXPECT_EQ(lock.ActiveThreadID(), -1);
}

TEST(ReadWriteLock, AReaderAskingForTheWriteLockFailsAtOnce) {
  Lock lock;  // the full 40960 ms limit: waiting it out would show
  lock.WaitAndLockForRead();
  try {
    lock.WaitAndLockForWrite();
    FAIL() << "no upgrade";
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), 12363);
    EXPECT_EQ(e.Message(), u"Error - critical section timeout exceeded. Elapsed time, ms = 0. "
                           u"Maximum wait time, ms = 40960. - Native error: 12363");
  }
  EXPECT_EQ(lock.Active(), 1);
  lock.Unlock();
  lock.WaitAndLockForWrite();  // free again: granted
  lock.Unlock();
}

TEST(ReadWriteLock, WaitsEndWithTheTimeoutErrors) {
  Lock lock(false, nullptr, {}, {}, 50);
  {
    Holder reader(lock, false);
    try {
      lock.WaitAndLockForWrite();
      FAIL() << "the reader holds it";
    } catch (const EADLException& e) {
      EXPECT_EQ(e.NativeError(), 12363);
      EXPECT_NE(e.Message().find(u"Maximum wait time, ms = 50."), std::u16string::npos);
    }
    EXPECT_EQ(lock.MaxWaitWriteLevel(), 0);  // the failed waiter withdrew its claim
  }
  {
    Holder writer(lock, true);
    try {
      lock.WaitAndLockForRead();
      FAIL() << "the writer holds it";
    } catch (const EADLException& e) {
      EXPECT_EQ(e.NativeError(), 12362);
    }
  }
  EXPECT_EQ(lock.Active(), 0);
  // A newcomer after a time-out is served at once.
  lock.WaitAndLockForWrite();
  lock.Unlock();
}

// Moves the fake clock on until `level` reports a refused waiter of level 3.
// Each step waits for the waiter to be refused at the new time, so that the
// clock never runs ahead of it into the time-out.
template <typename Level>
void AgeWaiter(FakeTicks& ticks, const Lock& lock, Level level) {
  for (uint32_t now = 1000; level() < 3;) {
    uint64_t refusals = lock.Refusals();
    ticks.Set(now += 40);
    ASSERT_TRUE(RefusedAgain(lock, refusals));
  }
}

TEST(ReadWriteLock, AnOlderWaitingWriterGoesFirstEvenWhenTheLockIsFree) {
  FakeTicks ticks(1000);
  Lock lock;
  std::mutex orderMutex;
  std::vector<char> order;
  auto writer = [&](char name) {
    lock.WaitAndLockForWrite();
    {
      std::lock_guard guard(orderMutex);
      order.push_back(name);
    }
    lock.Unlock();
  };

  lock.WaitAndLockForRead();
  std::jthread older(writer, 'A');
  AgeWaiter(ticks, lock, [&] { return lock.MaxWaitWriteLevel(); });
  lock.Unlock();
  // A newcomer the moment the lock is free, at level 0 against A's 3: it
  // waits for A to be served first.
  writer('B');
  older.join();
  EXPECT_EQ(order, (std::vector<char>{'A', 'B'}));
  EXPECT_EQ(lock.MaxWaitWriteLevel(), 0);
}

TEST(ReadWriteLock, TheWritersNestedReadDoesNotQueueBehindWaitingReaders) {
  FakeTicks ticks(1000);
  Lock lock;
  lock.WaitAndLockForWrite();
  std::jthread reader([&] {
    lock.WaitAndLockForRead();
    lock.Unlock();
  });
  AgeWaiter(ticks, lock, [&] { return lock.MaxWaitReadLevel(); });
  // Level 0 against a waiting reader's 3; the clock stands still, so this
  // would never return if the nested hold had to queue.
  lock.WaitAndLockForRead();
  EXPECT_EQ(lock.Active(), -2);
  lock.Unlock();
  lock.Unlock();
  reader.join();
  EXPECT_EQ(lock.Active(), 0);
}

TEST(ReadWriteLock, PlainKindIsReentrantAndExclusive) {
  TADLReadWriteThreadSyncBySingleCriticalSection lock;
  lock.WaitAndLockForRead();
  lock.WaitAndLockForWrite();
  std::atomic<bool> entered{false};
  std::jthread other([&] {
    TADLThreadSyncGuard guard(lock, false);
    entered = true;
  });
  lock.Unlock();
  // Still held once: the other thread's read waits.
  ASSERT_TRUE(Eventually([&] { return lock.Waiting() == 1; }));
  EXPECT_FALSE(entered);
  lock.Unlock();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(ReadWriteLock, OwnerNameDescribesTheOwner) {
  EXPECT_EQ(Lock(false, nullptr, {}, "Main").OwnerName(), "NULL Pointer - Main - 00000000");
  int owner = 0;
  std::string name = Lock(false, &owner, "TADLDatabaseData", "SharedSync").OwnerName();
  EXPECT_EQ(name.rfind("TADLDatabaseData - SharedSync - ", 0), 0u);
  EXPECT_EQ(name, "TADLDatabaseData - SharedSync - " +
                      rtl::WideToAnsi(rtl::Format(u"%8.8x", {reinterpret_cast<uintptr_t>(&owner)})));
}

}  // namespace
