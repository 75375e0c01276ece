// The cache-manager thread and the cache under several threads: passes run
// on a fake clock and memory figure, the engine's stop joins a thread in the
// middle of a pass, and readers share pages with one writer while pages are
// evicted. Threads meet through handshakes, never through sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "engine/core/sync/wait_timing.h"
#include "engine/core/system/constants.h"
#include "engine/table/cache/cache.h"
#include "engine/table/cache/cache_manager.h"
#include "engine/table/data/table_page_access.h"
#include "engine/table/system/table_init.h"
#include "rtl/base/system.h"
#include "support/fake_page_manager.h"

namespace adl {
namespace {

using test::TFakePageManager;

// Restarts the table engine on a fake clock, so that the thread made by the
// first cache counts its period from the fake time; restores both after.
class CacheManagerTest : public ::testing::Test {
protected:
  CacheManagerTest() {
    DoneTableEngine();
    rtl::SetTickSource([this] { return FNow.load(); });
    InitTableEngine();
  }
  ~CacheManagerTest() override {
    SetCacheMemorySource(nullptr);
    DoneTableEngine();
    rtl::SetTickSource(nullptr);
    InitTableEngine();
  }

  // Lets one period pass and waits until the thread has run a pass.
  void RunPass() {
    TADLCacheManagerThread* thread = CacheManagerThread();
    ASSERT_NE(thread, nullptr);
    uint64_t before = thread->PassCount();
    FNow += CacheThreadPeriod + 1;
    thread->Wake();
    ASSERT_TRUE(thread->WaitForPassAfter(before));
  }

  std::atomic<uint32_t> FNow{1000};
};

TEST_F(CacheManagerTest, PassesReleaseIdlePagesAndAllUnusedOnesOverTheMemoryLimit) {
  std::atomic<int64_t> memory{0};
  SetCacheMemorySource([&] { return memory.load(); });
  TFakePageManager manager(256, 0);
  TADLTablePageAccess table(&manager);
  TADLTableCache& cache = *table.Cache();
  TADLPage* held = table.GetPage(1, 0, dbstData, 0, true, false, false);
  table.PutPage(table.GetPage(1, 1, dbstData, 0, true, false, false));
  FNow += CacheIdleTime - 5000;
  table.PutPage(table.GetPage(1, 2, dbstData, 0, true, false, false));
  manager.PutPage(manager.GetPage(1, 5, dbstData, 0, true, false, false));

  RunPass();  // page 1 idle for CacheIdleTime - 5000 + 10001 ms
  cache.CheckInvariants();
  EXPECT_EQ(cache.FindSharedPage(1), nullptr);
  EXPECT_NE(cache.FindSharedPage(2), nullptr);
  EXPECT_EQ(manager.Cache()->SharedPageCount(), 1);

  memory = CacheReleaseMemoryLimit;
  RunPass();
  cache.CheckInvariants();
  EXPECT_EQ(cache.SharedPageCount(), 1);  // only the held page is left
  EXPECT_EQ(cache.FindSharedPage(0), held);
  EXPECT_EQ(manager.Cache()->SharedPageCount(), 0);
  table.PutPage(held);
}

TEST_F(CacheManagerTest, EngineStopJoinsTheThreadInTheMiddleOfAPass) {
  DoneTableEngine();  // also without any cache
  EXPECT_EQ(CacheManagerThread(), nullptr);
  InitTableEngine();

  std::mutex lock;
  std::condition_variable changed;
  bool entered = false, release = false;
  SetCacheMemorySource([&] {
    std::unique_lock guard(lock);
    entered = true;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
    return CacheReleaseMemoryLimit;
  });
  TFakePageManager manager(256, 0);
  manager.PutPage(manager.GetPage(1, 3, dbstData, 0, true, false, false));
  TADLCacheManagerThread* thread = CacheManagerThread();
  ASSERT_NE(thread, nullptr);
  FNow += CacheThreadPeriod + 1;
  thread->Wake();
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return entered; });
  }

  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    DoneTableEngine();
    stopped = true;
  });
  while (!thread->Terminated()) std::this_thread::yield();
  EXPECT_FALSE(stopped.load());  // still waiting for the pass
  {
    std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  stopper.join();
  EXPECT_EQ(CacheManagerThread(), nullptr);
  // The pass had finished when the stop returned.
  EXPECT_EQ(manager.Cache()->SharedPageCount(), 0);
  InitTableEngine();
}

TEST(CacheConcurrencyTest, ReadersSeeWholePagesWhileOneWriterAppliesAndPagesAreEvicted) {
  constexpr int32_t PageCount = 16;
  constexpr int Rounds = 60;
  TFakePageManager manager(256, 0);
  for (int32_t pageNo = 0; pageNo < PageCount; ++pageNo) manager.Store(pageNo, std::vector<uint8_t>(256, 0));
  TADLTablePageAccess table(&manager);
  // Stands for the table lock: readers share it, the writer's apply excludes them.
  std::shared_mutex tableLock;
  std::mutex turnstile;  // lets the waiting writer in before new readers
  std::atomic<uint32_t> state{0};
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  auto reader = [&](int32_t session) {
    std::mt19937 random(session);
    while (!done) {
      { std::lock_guard pass(turnstile); }
      std::shared_lock guard(tableLock);
      TADLPage* page = table.GetPage(session, random() % PageCount, dbstData, state, true, false, false);
      const uint8_t* bytes = page->PageBuffer();
      for (int i = 1; i < 256; ++i)
        if (bytes[i] != bytes[0]) ++torn;
      table.PutPage(page);
    }
  };
  auto evictor = [&] {
    while (!done) table.Cache()->ClearSharedCache(GetCurrentTicks(), CacheReleaseMemoryLimit);
  };
  std::vector<std::thread> threads;
  for (int32_t session = 2; session < 5; ++session) threads.emplace_back(reader, session);
  threads.emplace_back(evictor);

  std::mt19937 random(1);
  for (int round = 1; round <= Rounds; ++round) {
    for (int n = 0; n < 4; ++n) {
      TADLPage* page = table.GetPage(1, random() % PageCount, dbstData, state, true, true, true);
      std::fill(page->PageBuffer(), page->PageBuffer() + 256, static_cast<uint8_t>(round));
      table.PutPage(page);
    }
    std::lock_guard pass(turnstile);
    std::unique_lock guard(tableLock);
    table.ApplyChanges(state + 1, dbstNone, 0);
    ++state;
    table.Cache()->CheckInvariants();
  }
  done = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);
  table.Cache()->CheckInvariants();
  EXPECT_EQ(table.Cache()->ActiveSessionID(), -1);
}

}  // namespace
}  // namespace adl
