// The temporary page manager: in-memory pages below the limit, spill pages
// at their offsets in the spill stream and never reused, the refusals of
// pages not in use, the close step, and the snapshot's round trip, bytes
// and refusal of damage.
#include "engine/storage/page/temporary_page_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/table/cache/cache.h"
#include "engine/table/page/page.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace adl {
namespace {

using test::CodeOf;

// Checks the manager that keeps pages numbered below a limit in memory and the rest in a spill
// stream, where page n lies at (n - limit) * 4096. The fixture's PM has a limit of 2, so page 2 is
// the first to spill. Write and Read move whole pages through short-lived page objects, and
// StreamBytes looks at the stream directly to prove where the bytes went. Snapshots carry both
// areas and the limit, which a load takes over.
std::vector<uint8_t> Pattern(uint8_t seed) {
  std::vector<uint8_t> bytes(4096);
  // The sum is cut to its low byte, so different seeds used here differ at every position: seed 2
  // starts 2, 9, 16 and seed 3 starts 3, 10, 17. A page found under the wrong number therefore
  // fails the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

std::vector<uint8_t> StreamBytes(rtl::TStream& stream, int64_t from, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
  // The stream's position is moved and left behind the bytes read, so a caller that goes on with
  // the stream must set it again.
  stream.SetPosition(from);
  stream.ReadBuffer(bytes.data(), count);
  return bytes;
}

// Two pages in memory, the rest spilled.
class TemporaryPageManagerTest : public ::testing::Test {
protected:
  TADLTemporaryPageManager PM{2};

  int32_t Add() {
    const int32_t pageNo = PM.DirectAddPage();
    PM.CheckInvariants();
    return pageNo;
  }
  void Write(TADLTemporaryPageManager& pm, int32_t pageNo, const std::vector<uint8_t>& bytes) {
    TADLPage page(&pm, nullptr);
    page.SetPageNo(pageNo);
    // InitPage readies the buffer for the page's number, so it comes after SetPageNo and before
    // the copy. The bytes must not exceed 4096.
    pm.InitPage(&page);
    std::memcpy(page.PageBuffer(), bytes.data(), bytes.size());
    pm.DirectWritePage(&page);
  }
  std::vector<uint8_t> Read(TADLTemporaryPageManager& pm, int32_t pageNo) {
    TADLPage page(&pm, nullptr);
    page.SetPageNo(pageNo);
    pm.InitPage(&page);
    pm.DirectReadPage(&page);
    // A copy is returned because the page object ends here and its buffer can't be relied on
    // afterwards.
    return std::vector<uint8_t>(page.PageBuffer(), page.PageBuffer() + 4096);
  }
};

TEST_F(TemporaryPageManagerTest, PagesPastTheLimitSpillAtTheirOffsets) {
  EXPECT_EQ(PM.PageHeaderSize(), 0);
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(Add(), 1);
  // Two pages fit the limit, so the stream does not exist until page 2 is added.
  EXPECT_EQ(PM.TempPageFile(), nullptr);
  EXPECT_EQ(Add(), 2);
  ASSERT_NE(PM.TempPageFile(), nullptr);
  EXPECT_EQ(PM.TempPageFile()->Size(), 4096);
  EXPECT_EQ(Add(), 3);
  EXPECT_EQ(PM.TempPageFile()->Size(), 8192);
  EXPECT_EQ(PM.MemoryPageManager().PageCount(), 2);

  Write(PM, 2, Pattern(2));
  Write(PM, 3, Pattern(3));
  // Page 1 is below the limit and goes to memory, so the spill bytes of pages 2 and 3 must stay as
  // written.
  Write(PM, 1, Pattern(1));
  EXPECT_EQ(StreamBytes(*PM.TempPageFile(), 4096, 4096), Pattern(3));
  EXPECT_EQ(StreamBytes(*PM.TempPageFile(), 0, 4096), Pattern(2));
  EXPECT_EQ(Add(), 4);
  EXPECT_EQ(Read(PM, 3), Pattern(3));
  EXPECT_EQ(Read(PM, 2), Pattern(2));
  EXPECT_EQ(Read(PM, 1), Pattern(1));

  // Spill numbers and memory numbers freed past the limit are not reused.
  PM.InternalRemovePage(3);
  PM.InternalRemovePage(1);
  PM.CheckInvariants();
  // Five numbers have been handed out, past the limit of 2, so the next is 5 although 1 and 3 are
  // free. The count is 5 - 2 + 1 = 4.
  EXPECT_EQ(Add(), 5);
  EXPECT_EQ(PM.PageCount(), 4);
}

TEST_F(TemporaryPageManagerTest, BelowTheLimitAFreedNumberComesBackFromMemory) {
  TADLTemporaryPageManager pm(10);
  for (int i = 0; i < 3; ++i) pm.DirectAddPage();
  pm.InternalRemovePage(1);
  // With a limit of 10 the numbering is still in memory, so 1 comes back and the allocated count
  // stays at 3. The page added next is 3 and borrows its storage.
  EXPECT_EQ(pm.DirectAddPage(), 1);
  EXPECT_EQ(pm.AllocatedPageCount(), 3);
  TADLPage page(&pm, nullptr);
  pm.InternalAddPage(&page);
  EXPECT_EQ(page.PageNo(), 3);
  EXPECT_FALSE(page.OwnBuffer());
  pm.CheckInvariants();
}

TEST_F(TemporaryPageManagerTest, AddedSpillPagesHaveBuffersOfTheirOwn) {
  Add();
  Add();
  TADLPage page(&PM, nullptr);
  PM.InternalAddPage(&page);
  EXPECT_EQ(page.PageNo(), 2);
  EXPECT_TRUE(page.OwnBuffer());
  // A spill page has no storage in memory to point into, so its bytes reach the stream by this
  // write.
  PM.DirectWritePage(&page);
  PM.CheckInvariants();
}

TEST_F(TemporaryPageManagerTest, PagesNotInUseAreRefused) {
  for (int i = 0; i < 4; ++i) Add();
  PM.InternalRemovePage(1);
  PM.InternalRemovePage(3);
  // These are a freed memory page, a freed spill page, a number never handed out and a negative
  // one. The codes differ from the memory manager's 10392 and 10393, so callers see one pair for
  // both areas.
  for (int32_t pageNo : {1, 3, 9, -1}) {
    SCOPED_TRACE(pageNo);
    TADLPage page(&PM, nullptr);
    page.SetPageNo(pageNo);
    page.AllocPageBuffer();
    EXPECT_EQ(CodeOf([&] { PM.InternalReadPage(&page); }), 10396);
    EXPECT_EQ(CodeOf([&] { PM.InternalWritePage(&page); }), 10397);
  }
  EXPECT_EQ(CodeOf([&] { PM.InternalWritePage(nullptr); }), 12292);
}

TEST_F(TemporaryPageManagerTest, SpillAreaIsLimitedTo32BitOffsets) {
  // A limit far below 0 puts the first spill page past 2^31 - 1 bytes.
  TADLTemporaryPageManager pm(-(INT32_MAX / 4096));
  EXPECT_THROW(pm.DirectAddPage(), rtl::EIntOverflow);
  EXPECT_EQ(pm.PageCount(), 0);
}

TEST_F(TemporaryPageManagerTest, CloseRefusesPagesInUseThenDropsTheSpillStream) {
  for (int i = 0; i < 3; ++i) Add();
  EXPECT_EQ(CodeOf([&] { PM.Close(); }), 20036);
  for (int32_t pageNo = 0; pageNo < 3; ++pageNo) PM.InternalRemovePage(pageNo);
  PM.Close();
  EXPECT_EQ(PM.TempPageFile(), nullptr);
  // One page in memory and one spilled are still in use when this manager is destroyed, which must
  // not raise the error that Close does.
  TADLTemporaryPageManager abandoned(1);
  abandoned.DirectAddPage();
  abandoned.DirectAddPage();
}

TEST_F(TemporaryPageManagerTest, PagesGoThroughTheCache) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < 3; ++i) {
    TADLPage* page = PM.Cache()->AddPage(1, dbstIndex, 7, false);
    std::memcpy(page->PageBuffer(), Pattern(static_cast<uint8_t>(10 + i)).data(), 4096);
    numbers.push_back(page->PageNo());
    PM.Cache()->PutPage(page);
  }
  PM.ApplyChanges(7, dbstNone, 0);
  PM.ClearCache();
  // The third page is number 2, first in the spill stream, and was filled with seed 10 + 2 = 12.
  // Finding it here shows that applying wrote it out, before any page is read back.
  EXPECT_EQ(StreamBytes(*PM.TempPageFile(), 0, 4096), Pattern(12));
  for (int i = 0; i < 3; ++i) {
    TADLPage* page = PM.GetPage(1, numbers[static_cast<std::size_t>(i)], dbstIndex, 7, true, false, false);
    EXPECT_EQ(std::vector<uint8_t>(page->PageBuffer(), page->PageBuffer() + 4096),
              Pattern(static_cast<uint8_t>(10 + i)));
    PM.PutPage(page);
  }
  PM.Cache()->CheckInvariants();
  PM.CheckInvariants();
}

TEST_F(TemporaryPageManagerTest, SnapshotRoundTripKeepsPagesAndTheStreamAfterIt) {
  for (int i = 0; i < 5; ++i) Add();
  for (int32_t pageNo = 0; pageNo < 5; ++pageNo) Write(PM, pageNo, Pattern(static_cast<uint8_t>(pageNo)));
  PM.InternalRemovePage(3);
  TADLMemoryStream stream;
  PM.SaveToStream(stream);
  const int64_t snapshotSize = stream.Size();
  const int32_t trailer = 0x2468ACE0;
  stream.WriteBuffer(&trailer, 4);

  // The tail after the inner snapshot and the bitmap (5 bits: 8 + 1 bytes).
  const int64_t tail = snapshotSize - 3 * 4096 - 24;
  const std::vector<uint8_t> bytes = StreamBytes(stream, tail - 9, 9 + 24);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 0), 5);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 4), 4);
  // Pages 0, 1, 2 and 4 are in use, so the bits are 10111, or 0x17.
  EXPECT_EQ(bytes[8], 0x17);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 9), 5);       // allocated page count
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 13), 2);      // in-memory page count
  EXPECT_EQ(rtl::ReadLE<uint16_t>(bytes, 17), 4096);
  EXPECT_EQ(rtl::ReadLE<uint16_t>(bytes, 19), 0);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 21), 4);      // page count
  EXPECT_EQ(rtl::ReadLE<int64_t>(bytes, 25), 3 * 4096);

  stream.SetPosition(0);
  // The limit of 1000 must give way to the saved 2. If it stayed, pages 2 and 4 would be looked
  // for in memory and not in the spill stream.
  TADLTemporaryPageManager loaded(1000);
  loaded.LoadFromStream(stream);
  loaded.CheckInvariants();
  int32_t after = 0;
  stream.ReadBuffer(&after, 4);
  EXPECT_EQ(after, trailer);
  EXPECT_EQ(loaded.MaxMemoryPages(), 2);
  EXPECT_EQ(loaded.PageCount(), 4);
  for (int32_t pageNo : {0, 1, 2, 4}) EXPECT_EQ(Read(loaded, pageNo), Pattern(static_cast<uint8_t>(pageNo)));
  EXPECT_FALSE(loaded.IsPageAllocated(3));
  // The freed spill number 3 stays unused after loading too, so numbering goes on at 5.
  EXPECT_EQ(loaded.DirectAddPage(), 5);
  Write(loaded, 5, Pattern(50));
  EXPECT_EQ(Read(loaded, 5), Pattern(50));
  EXPECT_EQ(Read(loaded, 4), Pattern(4));
}

TEST_F(TemporaryPageManagerTest, DamagedSnapshotsAreRefusedAndChangeNothing) {
  for (int i = 0; i < 3; ++i) Add();
  TADLMemoryStream stream;
  PM.SaveToStream(stream);
  const std::vector<uint8_t> good = test::Content(stream);
  const std::size_t tail = good.size() - 4096 - 24;
  // Value has 64 bits because the spill size is an 8-byte field and one case sets it to 2^40.
  // There is no code member, as these cases share 20066.
  struct {
    const char* What;
    std::size_t Offset;
    int64_t Value;
    int Width;
  } damages[] = {
      {"allocated count", tail, 4, 4},
      {"negative memory limit", tail + 4, -1, 4},
      {"memory limit hiding an inner page", tail + 4, 1, 4},
      {"memory limit leaving a spill page without bytes", tail + 4, 0, 4},
      {"page size", tail + 8, 1024, 2},
      {"page count", tail + 12, 2, 4},
      {"spill size short of the spill pages", tail + 16, 4095, 8},
      {"spill size past the stream", tail + 16, 8192, 8},
      {"spill size past the 32-bit area", tail + 16, int64_t{1} << 40, 8},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.What);
    std::vector<uint8_t> bytes = good;
    test::PatchLE(bytes, d.Offset, d.Value, d.Width);
    TADLMemoryStream damaged;
    damaged.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    damaged.SetPosition(0);
    // Limit 7 and one page both differ from the snapshot's 2 and 3, so a load that changed either
    // before refusing would be noticed.
    TADLTemporaryPageManager target(7);
    target.DirectAddPage();
    EXPECT_EQ(CodeOf([&] { target.LoadFromStream(damaged); }), 20066);
    EXPECT_EQ(target.PageCount(), 1);
    EXPECT_EQ(target.MaxMemoryPages(), 7);
    target.CheckInvariants();
  }
}

}  // namespace
}  // namespace adl
