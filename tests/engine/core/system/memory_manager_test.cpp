/*
 * Exercises the engine's memory manager through its public calls, reading the bytes around a
 * buffer to check the frame it puts there. A block is a 9-byte header, the caller's data and a
 * 4-byte trailer, and damage to the trailer is noticed only when the block is freed or resized.
 * Most tests use a manager of their own, so totals and call counts start at 0, and CheckInvariants
 * runs between steps to catch broken bookkeeping early. The test of the shared engine manager
 * instead works on a process-wide reference count and has to restore it.
 */
#include "engine/core/system/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/raised_error.h"
#include "engine/core/system/constants.h"

namespace {

using namespace adl;
using test::RaisedBy;

// The header holds the size in bytes -9 to -6, the kind at -5 and four guard bytes from -4 to -1.
uint8_t KindOf(const void* buffer) { return static_cast<const uint8_t*>(buffer)[-5]; }

TEST(MemoryManager, SizeBandsPickTheAllocatorKind) {
  TADLMemoryManager mm;
  struct Case {
    int64_t Size;
    uint8_t Kind;
  };
  // Sizes come in pairs on either side of a band edge, and the kind alternates between 0 and 2.
  // With the 13 bytes of frame, 1048563 makes exactly 1048576 bytes, the last size of its band.
  const Case cases[] = {{1, 0},          {713, 0},      {714, 2},          {64487, 2},
                        {64488, 0},      {1048563, 0},  {1048564, 2}};
  for (const Case& c : cases) {
    void* p = mm.GetMem(c.Size);
    mm.CheckInvariants();
    EXPECT_EQ(KindOf(p), c.Kind) << c.Size;
    EXPECT_EQ(mm.GetMemoryBufferSize(p), c.Size);
    mm.FreeAndNilMem(p);
    mm.CheckInvariants();
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
  // Each block is freed before the next is requested, so the peak is the largest single size and
  // not the sum.
  EXPECT_EQ(mm.MaxMemAllocated(), 1048564);
  EXPECT_EQ(mm.GetMemCallCount(), 7);
  EXPECT_EQ(mm.FreeMemCallCount(), 7);
  EXPECT_EQ(mm.BlockCount(), 0);
}

TEST(MemoryManager, BlockHeaderAndGuards) {
  TADLMemoryManager mm;
  auto* p = static_cast<uint8_t*>(mm.AllocMem(3));
  mm.CheckInvariants();
  // The size 3 is stored low byte first, then kind 0 and the four guard bytes.
  const uint8_t header[9] = {3, 0, 0, 0, 0, 0xAC, 0xCC, 0xCA, 0xAC};
  EXPECT_EQ(std::memcmp(p - 9, header, 9), 0);
  const uint8_t data[3] = {0, 0, 0};
  EXPECT_EQ(std::memcmp(p, data, 3), 0);
  const uint8_t trailer[4] = {0xCE, 0xAC, 0xCE, 0xAC};
  EXPECT_EQ(std::memcmp(p + 3, trailer, 4), 0);
  // AllocMem and GetMem are counted apart, so a zeroed allocation leaves the GetMem count alone.
  EXPECT_EQ(mm.AllocMemCallCount(), 1);
  EXPECT_EQ(mm.GetMemCallCount(), 0);
  void* block = p;
  mm.FreeAndNilMem(block);
  mm.CheckInvariants();
  EXPECT_EQ(mm.GetMemoryBufferSize(nullptr), 0);
}

// Blocks of a huge page or more start on one (so that their whole huge
// pages can be backed by huge pages) and keep the frame, the guards and
// resizing of every other block.
TEST(MemoryManager, LargeBlocksStartOnAHugePageAndBehaveAsOthers) {
  TADLMemoryManager mm;
  const int64_t huge = static_cast<int64_t>(TADLMemoryManager::HugePageSize);
  for (const int64_t size : {TADLMemoryManager::LargeBlockSize, TADLMemoryManager::LargeBlockSize + 1, 3 * huge + 5}) {
    auto* p = static_cast<uint8_t*>(mm.GetMem(size));
    mm.CheckInvariants();
    // The frame is what gets aligned, so the caller's pointer lies 9 bytes past the huge page
    // boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p - 9) % TADLMemoryManager::HugePageSize, 0u) << size;
    EXPECT_EQ(mm.GetMemoryBufferSize(p), size);
    // A stride of 4093 touches each 4096-byte page without writing all the bytes, and the stored
    // value changes from step to step because 4093 is no multiple of 256.
    for (int64_t i = 0; i < size; i += 4093) p[i] = static_cast<uint8_t>(i);
    void* block = p;
    mm.ReallocMem(block, size + huge, false);
    // After growing and then shrinking, only the first half of the original content is left to
    // compare.
    mm.ReallocMem(block, size / 2, false);
    p = static_cast<uint8_t*>(block);
    for (int64_t i = 0; i < size / 2; i += 4093) ASSERT_EQ(p[i], static_cast<uint8_t>(i)) << size << " " << i;
    // The trailer has moved to the new end, so this hits its first byte, which held 0xCE.
    p[size / 2] = 0;  // one byte past the end
    EXPECT_EQ(RaisedBy([&] { mm.FreeAndNilMem(block); }).NativeError(), 30137);
    mm.CheckInvariants();
  }
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
  EXPECT_EQ(mm.BlockCount(), 0);
}

TEST(MemoryManager, OverrunIsReportedAfterFreeing) {
  TADLMemoryManager mm;
  void* kept = mm.GetMem(100);
  mm.CheckInvariants();
  void* p = mm.GetMem(10);
  mm.CheckInvariants();
  static_cast<uint8_t*>(p)[10] = 0;  // one byte past the end
  EADLException e = RaisedBy([&] { mm.FreeAndNilMem(p); });
  mm.CheckInvariants();
  EXPECT_EQ(e.NativeError(), 30137);
  EXPECT_EQ(e.Message(), u"Memory overrun detected - Native error: 30137");
  // The error comes after the release: the pointer is already nil and the 10 bytes have left the
  // total, so a caller that catches it must not free again.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mm.TotalMemAllocated(), 100);
  mm.FreeAndNilMem(kept);
  mm.CheckInvariants();
}

TEST(MemoryManager, ForeignPointersAreRefusedAndNothingChanges) {
  TADLMemoryManager mm;
  void* block = mm.GetMem(64);
  mm.CheckInvariants();
  // An address inside a live block is not one the manager handed out, although it points to valid
  // memory.
  void* middle = static_cast<uint8_t*>(block) + 16;
  EXPECT_EQ(RaisedBy([&] { mm.FreeAndNilMem(middle); }).Message(), u"Invalid pointer - Native error: 30001");
  // Unlike after an overrun, a refused pointer is left as it was, since nothing was freed.
  EXPECT_NE(middle, nullptr);
  EXPECT_EQ(RaisedBy([&] { mm.GetMemoryBufferSize(middle); }).NativeError(), 30005);
  EADLException e = RaisedBy([&] { mm.ReallocMem(middle, 100, false); });
  mm.CheckInvariants();
  EXPECT_EQ(e.NativeError(), 30014);
  // The realloc error wraps the inner one, so its text carries both codes while NativeError gives
  // the outer 30014.
  EXPECT_EQ(e.Message(), u"ReallocMem error: Invalid pointer - Native error: 30002 - Native error: 30014");
  EXPECT_EQ(mm.TotalMemAllocated(), 64);
  mm.FreeAndNilMem(block);
  mm.CheckInvariants();
}

TEST(MemoryManager, ReallocKeepsTheContentAndCountsOnlyAsRealloc) {
  TADLMemoryManager mm;
  void* p = mm.GetMem(10);
  mm.CheckInvariants();
  std::memset(p, 0x5A, 10);
  mm.ReallocMemAndClearTail(p, 20);
  mm.CheckInvariants();
  auto* bytes = static_cast<uint8_t*>(p);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
  for (int i = 10; i < 20; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(mm.GetMemoryBufferSize(p), 20);
  EXPECT_EQ(mm.TotalMemAllocated(), 20);
  // Moving the content to a new size must not show up as an extra get or free.
  EXPECT_EQ(mm.GetMemCallCount(), 1);
  EXPECT_EQ(mm.FreeMemCallCount(), 0);
  EXPECT_EQ(mm.ReallocMemCallCount(), 1);
  EXPECT_EQ(mm.BlockCount(), 1);
  mm.ReallocMem(p, 4, false);
  mm.CheckInvariants();
  EXPECT_EQ(static_cast<uint8_t*>(p)[3], 0x5A);
  EXPECT_EQ(mm.TotalMemAllocated(), 4);
  mm.FreeAndNilMem(p);
  mm.CheckInvariants();
}

TEST(MemoryManager, ReallocOfAnOverrunBlockReportsButKeepsTheNewBlock) {
  TADLMemoryManager mm;
  void* p = mm.GetMem(8);
  mm.CheckInvariants();
  static_cast<uint8_t*>(p)[8] = 0;
  // The damage is in the old block's trailer; by the time it is reported, p already refers to the
  // new 16-byte block, which the caller still owns and has to free.
  EADLException e = RaisedBy([&] { mm.ReallocMem(p, 16, true); });
  mm.CheckInvariants();
  EXPECT_EQ(e.NativeError(), 30014);
  EXPECT_NE(e.Message().find(u"Memory overrun detected"), std::u16string::npos);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mm.GetMemoryBufferSize(p), 16);
  mm.FreeAndNilMem(p);
  mm.CheckInvariants();
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
}

TEST(MemoryManager, ErrorsOfGetMem) {
  TADLMemoryManager limited(100);
  void* first = limited.GetMem(60);
  limited.CheckInvariants();
  // 60 + 60 would pass the limit of 100. The refused request leaves the total at 60.
  EADLException e = RaisedBy([&] { limited.GetMem(60); });
  limited.CheckInvariants();
  EXPECT_EQ(e.NativeError(), 30004);
  EXPECT_EQ(e.Message(), u"Memory limit exceeded (Limit = 100 bytes) - Native error: 30004");
  EXPECT_EQ(limited.TotalMemAllocated(), 60);
  // With a limit set, the figure here is the limit itself, not lowered by the 60 bytes in use.
  EXPECT_EQ(limited.GetFreeMemorySize(), 100);
  limited.FreeAndNilMem(first);
  limited.CheckInvariants();

  TADLMemoryManager mm;
  EXPECT_EQ(RaisedBy([&] { mm.GetMem(0); }).Message(), u"Cannot alocate 0 bytes - Native error: 30286");
  EXPECT_EQ(RaisedBy([&] { mm.AllocMem(0); }).NativeError(), 30286);
  // 8589934592 bytes do not fit the header's four size bytes.
  e = RaisedBy([&] { mm.GetMem(int64_t{1} << 33); });
  mm.CheckInvariants();
  EXPECT_EQ(e.NativeError(), 30015);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(e.Message().rfind(u"GetMem error: ", 0), 0u);
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
  EXPECT_GT(mm.GetFreeMemorySize(), 0);
}

TEST(MemoryManager, EngineManagerLivesFromFirstInitToLastDone) {
  ASSERT_NE(EngineMemoryManager, nullptr);  // the test program's engine start holds one reference
  TADLMemoryManager* engine = EngineMemoryManager;
  InitMemoryManager();
  EXPECT_EQ(EngineMemoryManager, engine);
  DoneMemoryManager();
  EXPECT_EQ(EngineMemoryManager, engine);
  DoneMemoryManager();
  EXPECT_EQ(EngineMemoryManager, nullptr);
  DoneMemoryManager();  // an extra stop leaves the count at 0
  InitMemoryManager();  // gives the test program its reference back
  ASSERT_NE(EngineMemoryManager, nullptr);
  // One stop is enough to remove the manager, which shows that the extra stop did not push the
  // count below 0 and that the start after it counted from 0 to 1.
  DoneMemoryManager();
  EXPECT_EQ(EngineMemoryManager, nullptr);
  // Puts back the single reference that the test program held on entry; tests running later rely
  // on the engine manager being there.
  InitMemoryManager();
}

TEST(MemoryManager, ReallocDeltaAndMove) {
  struct Case {
    int64_t Size, Delta;
  };
  // Upper edges belong to the lower band: 10240 grows by 1024, 10241 by 10240. A negative size
  // gets the smallest step.
  const Case cases[] = {{-5, 1024},          {10240, 1024},          {10241, 10240},      {102400, 10240},
                        {102401, 102400},    {1048577, 1048576},     {104857600, 2097152},
                        {104857601, 10485760}, {2147483648, 104857600}};
  for (const Case& c : cases) EXPECT_EQ(CalcReallocDelta(c.Size), c.Delta) << c.Size;

  // Source and target overlap for each shift. Moving up by 1 with a plain forward copy would
  // spread the value 10 over the whole range, so the direction matters. Targets span indexes 7 to
  // 28, inside the 32 bytes.
  for (int shift : {-3, -1, 1, 2, 3, 7}) {
    uint8_t buffer[32];
    for (int i = 0; i < 32; ++i) buffer[i] = static_cast<uint8_t>(i);
    ADLMove(buffer + 10, buffer + 10 + shift, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer[10 + shift + i], 10 + i) << shift;
  }
}

}  // namespace
