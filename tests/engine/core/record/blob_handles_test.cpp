/*
 * Exercises the table that gives out numeric handles for memory blocks, and the record slot in
 * which such a handle is kept. Blocks go in through Add, are looked up with Find, and leave
 * through Take, which hands the block back, or Free. The tests cover stale handles, the order of
 * reuse and use from several threads, with CheckInvariants called once the table is at rest.
 */
#include "engine/core/record/blob_handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace adl {
namespace {

ValueBlockPtr BlockOf(uint8_t fill) {
  ValueBlockPtr block = AllocValueBlock(16);
  std::memset(block.get(), fill, 16);
  return block;
}

TEST(BLOBHandleTableTest, HandlesNameTheirBlocksUntilReleased) {
  TADLBLOBHandleTable table;
  const uint32_t a = table.Add(BlockOf(1));
  const uint32_t b = table.Add(BlockOf(2));
  EXPECT_NE(a, NoBLOBHandle);
  EXPECT_NE(a, b);
  EXPECT_EQ(table.Count(), 2);
  // Byte 15 is the last of the 16, so the whole block was kept.
  EXPECT_EQ(static_cast<uint8_t*>(table.Find(b))[15], 2);
  table.CheckInvariants();

  ValueBlockPtr taken = table.Take(a);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(taken.get())[0], 1);
  EXPECT_TRUE(table.Free(b));
  EXPECT_EQ(table.Count(), 0);
  table.CheckInvariants();

  // Released, unknown and zero handles name nothing, twice over.
  for (const uint32_t stale : {a, b, NoBLOBHandle, 1000u}) {
    EXPECT_EQ(table.Find(stale), nullptr) << stale;
    EXPECT_EQ(table.Take(stale), nullptr) << stale;
    EXPECT_FALSE(table.Free(stale)) << stale;
  }
  table.CheckInvariants();
}

TEST(BLOBHandleTableTest, ReleasedHandlesAreReusedOldestFirst) {
  TADLBLOBHandleTable table;
  std::vector<uint32_t> handles;
  for (uint8_t i = 0; i < 4; ++i) handles.push_back(table.Add(BlockOf(i)));
  table.Free(handles[2]);
  table.Free(handles[0]);
  // Handle 2 was released before handle 0, so it returns first. The third Add finds no released
  // handle and must give a new one.
  EXPECT_EQ(table.Add(BlockOf(9)), handles[2]);
  EXPECT_EQ(table.Add(BlockOf(9)), handles[0]);
  const uint32_t fresh = table.Add(BlockOf(9));
  for (const uint32_t h : handles) EXPECT_NE(fresh, h);
  table.CheckInvariants();
  for (const uint32_t h : {handles[0], handles[1], handles[2], handles[3], fresh}) EXPECT_TRUE(table.Free(h));
  table.CheckInvariants();
}

// Threads add and free their own blocks at once: no handle is given to two
// live blocks, and each block keeps its own content.
TEST(BLOBHandleTableTest, ConcurrentUseKeepsHandlesUnique) {
  TADLBLOBHandleTable table;
  constexpr int Threads = 4;
  constexpr int Rounds = 2000;
  std::vector<std::thread> workers;
  std::vector<int> faults(Threads, 0);
  for (int t = 0; t < Threads; ++t) {
    // The thread number is captured by value because the loop changes t while the workers run.
    workers.emplace_back([&, t] {
      std::vector<uint32_t> mine;
      for (int i = 0; i < Rounds; ++i) {
        mine.push_back(table.Add(BlockOf(static_cast<uint8_t>(t))));
        // Every third round frees the thread's oldest block, so adds and frees overlap between
        // threads. Of 2000 blocks 666 go this way and 1334 remain for the final check.
        if (i % 3 == 2) {
          table.Free(mine.front());
          mine.erase(mine.begin());
        }
      }
      for (const uint32_t h : mine) {
        const auto* block = static_cast<const uint8_t*>(table.Find(h));
        // Each worker counts in its own element, so the counters need no lock; they are read after
        // the joins.
        if (block == nullptr || block[7] != t) ++faults[t];
        table.Free(h);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(faults[t], 0);
  EXPECT_EQ(table.Count(), 0);
  table.CheckInvariants();
}

TEST(BLOBHandleTableTest, SlotKeepsHandleAndMarkerLittleEndian) {
  std::vector<uint8_t> slot(BLOBSlotSize, 0);
  WriteBLOBHandle(slot, 0x01020304);
  SetBLOBSlotModified(slot, true);
  // The handle fills bytes 0 to 3, lowest first, and the marker bytes 6 and 7. Bytes 4 and 5 stay
  // untouched.
  EXPECT_EQ(slot, (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0x0F, 0x0F}));
  EXPECT_EQ(ReadBLOBHandle(slot), 0x01020304u);
  EXPECT_TRUE(IsBLOBSlotModified(slot));
  SetBLOBSlotModified(slot, false);
  // Clearing the marker writes a pattern of its own, not zero.
  EXPECT_EQ(slot[6], 0xF0);
  EXPECT_FALSE(IsBLOBSlotModified(slot));
}

}  // namespace
}  // namespace adl
