// The shared-page lock's lookup door: shut exactly while a thread holds the
// lock for writing, and a lookup never sees a writer's change half done.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/table/cache/shared_page_sync.h"

namespace adl {
namespace {

TEST(SharedPageSyncTest, TheDoorIsShutForTheWholeWriteHoldOnly) {
  TADLSharedPageSync sync(false, nullptr, "Test", "Sync");
  auto doorOpen = [&] {
    if (!sync.TryLockLookup()) return false;
    sync.UnlockLookup();
    return true;
  };
  EXPECT_TRUE(doorOpen());
  sync.WaitAndLockForRead();
  EXPECT_TRUE(doorOpen());
  sync.Unlock();
  // The writer's nested holds keep it shut until the last one goes.
  sync.WaitAndLockForWrite();
  EXPECT_FALSE(doorOpen());
  sync.WaitAndLockForRead();
  sync.WaitAndLockForWrite();
  sync.Unlock();
  sync.Unlock();
  EXPECT_FALSE(doorOpen());
  sync.Unlock();
  EXPECT_TRUE(doorOpen());
  EXPECT_EQ(sync.Active(), 0);
}

// A writer keeps two values equal, changing them one after the other;
// lookups (through the door, or with a read hold when refused) always find
// them equal, and the writer is never kept out for good.
TEST(SharedPageSyncTest, LookupsAndWritersExcludeEachOther) {
  TADLSharedPageSync sync(false, nullptr, "Test", "Sync");
  int64_t first = 0;
  int64_t second = 0;
  std::atomic<bool> done{false};
  std::atomic<int32_t> torn{0};
  auto check = [&] {
    if (first != second) torn.fetch_add(1);
  };
  std::vector<std::thread> readers;
  for (int32_t i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!done.load()) {
        if (sync.TryLockLookup()) {
          check();
          sync.UnlockLookup();
        } else {
          sync.WaitAndLockForRead();
          check();
          sync.Unlock();
        }
      }
    });
  }
  for (int64_t i = 1; i <= 20000; ++i) {
    sync.WaitAndLockForWrite();
    first = i;
    second = i;
    sync.Unlock();
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, 20000);
}

}  // namespace
}  // namespace adl
