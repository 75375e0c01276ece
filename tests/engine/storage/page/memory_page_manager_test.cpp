// The memory page manager: numbering and reuse, growth in steps of 50,
// pages lent from storage and private copies written back, the refusals of
// pages not in use, the close step, and the snapshot's bytes, round trip
// and refusal of damage.
#include "engine/storage/page/memory_page_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/table/cache/cache.h"
#include "engine/table/page/page.h"
#include "rtl/base/little_endian.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace adl {
namespace {

using test::CodeOf;

// Checks the manager that keeps its pages in memory, with a fresh PM for each test. Pages are
// added through AddFilled and looked at through Lent, which goes to the storage without the cache.
// A page object either points into that storage, so a change shows at once to other holders, or
// owns a buffer that has to be written or applied first. Snapshots are saved to a stream, then
// compared at fixed offsets, or extended or damaged and loaded into another manager.
void FillPage(TADLPage& page, uint8_t value) { std::memset(page.PageBuffer(), value, 4096); }

class MemoryPageManagerTest : public ::testing::Test {
protected:
  TADLMemoryPageManager PM;

  // A page object lent the storage of pageNo.
  std::unique_ptr<TADLPage> Lent(int32_t pageNo) {
    auto page = std::make_unique<TADLPage>(&PM, nullptr);
    // The number must be set before the read, which finds the storage by it. The returned page
    // points into PM's storage, so it must not outlive PM.
    page->SetPageNo(pageNo);
    PM.InternalReadPage(page.get());
    return page;
  }
  int32_t AddFilled(uint8_t value) {
    TADLPage page(&PM, nullptr);
    PM.InternalAddPage(&page);
    // The added page already points into the storage, so filling it is enough and no write call
    // follows. The bytes stay when this local page object is destroyed.
    FillPage(page, value);
    PM.CheckInvariants();
    return page.PageNo();
  }
};

TEST_F(MemoryPageManagerTest, NumbersAreReusedLowestFirstWithTheirBytes) {
  EXPECT_EQ(PM.PageSize(), 4096);
  EXPECT_EQ(PM.PageHeaderSize(), 0);
  EXPECT_EQ(PM.PageDataSize(), 4096);
  EXPECT_EQ(AddFilled(0xA0), 0);
  EXPECT_EQ(AddFilled(0xA1), 1);
  EXPECT_EQ(AddFilled(0xA2), 2);
  PM.InternalRemovePage(1);
  PM.CheckInvariants();
  EXPECT_EQ(PM.PageCount(), 2);
  // Number 1 is free again and goes out before the unused 3. Its last byte is still 0xA1, so a
  // reused page is not cleared and callers can't count on zeros.
  EXPECT_EQ(PM.DirectAddPage(), 1);
  EXPECT_EQ(Lent(1)->PageBuffer()[4095], 0xA1);
  EXPECT_EQ(PM.DirectAddPage(), 3);
  PM.CheckInvariants();
}

TEST_F(MemoryPageManagerTest, TheFiftyFirstPageGrowsTheMapToAHundredAndBuffersComeOneAPage) {
  ASSERT_EQ(PM.DirectAddPage(), 0);
  EXPECT_EQ(PM.AllocatedPageCount(), 50);
  EXPECT_EQ(PM.DataPtrCount(), 1);
  for (int32_t i = 1; i < 50; ++i) ASSERT_EQ(PM.DirectAddPage(), i);
  EXPECT_EQ(PM.AllocatedPageCount(), 50);
  EXPECT_EQ(PM.DataPtrCount(), 50);
  // Numbers 0 to 49 fill the first map, so number 50 needs a second step of 50. Only the map grows
  // in steps: 51 buffers stand against 100 map entries.
  EXPECT_EQ(PM.DirectAddPage(), 50);
  EXPECT_EQ(PM.AllocatedPageCount(), 100);
  EXPECT_EQ(PM.DataPtrCount(), 51);
  EXPECT_EQ(PM.LastAllocatedPageNo(), 50);
  PM.CheckInvariants();
}

TEST_F(MemoryPageManagerTest, ReadingLendsStorageAndOnlyPrivateBuffersAreCopiedBack) {
  const int32_t pageNo = AddFilled(0x11);
  auto lent = Lent(pageNo);
  EXPECT_FALSE(lent->OwnBuffer());
  auto other = Lent(pageNo);
  EXPECT_EQ(lent->PageBuffer(), other->PageBuffer());

  // This page gets a buffer of its own, so the fill with 0x22 leaves the storage at 0x11 until
  // DirectWritePage copies it. The lent page then shows 0x22 without being read again.
  TADLPage copy(&PM, nullptr);
  copy.SetPageNo(pageNo);
  copy.AllocPageBuffer();
  FillPage(copy, 0x22);
  EXPECT_EQ(lent->PageBuffer()[100], 0x11);
  PM.DirectWritePage(&copy);
  EXPECT_EQ(lent->PageBuffer()[0], 0x22);
  EXPECT_EQ(lent->PageBuffer()[4095], 0x22);
  // Reading into a page with a buffer of its own frees it for the storage.
  PM.DirectReadPage(&copy);
  EXPECT_EQ(copy.PageBuffer(), lent->PageBuffer());
}

TEST_F(MemoryPageManagerTest, PagesNotInUseAreRefused) {
  AddFilled(1);
  AddFilled(2);
  PM.InternalRemovePage(1);
  // Number 1 was freed, 7 lies in the map of 50 but was never handed out, 60 is past the map and
  // -1 is below it. All four get the same code, one for reading and another for writing.
  for (int32_t pageNo : {1, 7, 60, -1}) {
    SCOPED_TRACE(pageNo);
    TADLPage page(&PM, nullptr);
    page.SetPageNo(pageNo);
    page.AllocPageBuffer();
    EXPECT_EQ(CodeOf([&] { PM.InternalReadPage(&page); }), 10392);
    EXPECT_EQ(CodeOf([&] { PM.InternalWritePage(&page); }), 10393);
  }
  EXPECT_EQ(CodeOf([&] { PM.InternalWritePage(nullptr); }), 12294);
  TADLPage page(&PM, nullptr);
  // The map has 50 entries here, so 100 is out of range, and InitPage reports that with a range
  // error instead of a numbered code.
  page.SetPageNo(100);
  EXPECT_THROW(PM.InitPage(&page), rtl::ERangeError);
}

TEST_F(MemoryPageManagerTest, CloseRefusesPagesInUseAndTheDestructorDoesNot) {
  AddFilled(1);
  EXPECT_EQ(CodeOf([&] { PM.Close(); }), 20023);
  {
    // This manager is destroyed with page 0 still in use, and that must pass quietly, unlike
    // Close. The refused Close above leaves PM usable, so its page can still be removed and the
    // second Close succeeds.
    TADLMemoryPageManager other;
    other.DirectAddPage();
  }
  PM.InternalRemovePage(0);
  PM.Close();
}

TEST_F(MemoryPageManagerTest, PagesGoThroughTheCache) {
  TADLPage* page = PM.Cache()->AddPage(1, dbstIndex, 7, false);
  const int32_t pageNo = page->PageNo();
  FillPage(*page, 0x5A);
  PM.Cache()->PutPage(page);
  PM.ApplyChanges(7, dbstNone, 0);
  // Without this step GetPage could be answered from the cache, and the check on 0x5A would say
  // nothing about the storage. ApplyChanges has to come first, while the changed page is still
  // cached.
  PM.ClearCache();
  TADLPage* read = PM.GetPage(1, pageNo, dbstIndex, 7, true, false, false);
  EXPECT_EQ(read->PageBuffer()[4000], 0x5A);
  PM.PutPage(read);
  PM.Cache()->CheckInvariants();
  PM.CheckInvariants();
}

// A session's copy made to keep the shared page as it was owns its buffer,
// which reaches the storage only when the change is applied.
TEST_F(MemoryPageManagerTest, CopiesKeepTheSharedPageUntilApplied) {
  TADLPage* page = PM.Cache()->AddPage(1, dbstIndex, 7, false);
  const int32_t pageNo = page->PageNo();
  FillPage(*page, 0x5A);
  PM.Cache()->PutPage(page);
  PM.ApplyChanges(7, dbstNone, 0);
  // Cancelling comes first because it leaves 0x5A in place, so both passes start from the same
  // bytes. The second pass applies and leaves 0x11, which the held-page part below builds on.
  for (bool apply : {false, true}) {
    SCOPED_TRACE(apply);
    TADLPage* copy = PM.GetPage(1, pageNo, dbstIndex, 7, true, true, true);
    FillPage(*copy, 0x11);
    EXPECT_EQ(Lent(pageNo)->PageBuffer()[0], 0x5A);
    PM.PutPage(copy);
    if (apply) {
      PM.ApplyChanges(8, dbstNone, 0);
    } else {
      PM.CancelChanges();
    }
    EXPECT_EQ(Lent(pageNo)->PageBuffer()[0], apply ? 0x11 : 0x5A);
  }
  // The same when a held shared page turns private.
  TADLPage* held = PM.GetPage(1, pageNo, dbstIndex, 8, true, false, false);
  // UpdatePage must come before the fill: the held page was shared until now, and filling it then
  // would have put 0x22 straight into the storage.
  PM.UpdatePage(1, held, dbstIndex, 8, true);
  FillPage(*held, 0x22);
  EXPECT_EQ(Lent(pageNo)->PageBuffer()[0], 0x11);
  PM.PutPage(held);
  PM.CancelChanges();
  EXPECT_EQ(Lent(pageNo)->PageBuffer()[0], 0x11);
  PM.Cache()->CheckInvariants();
}

TEST_F(MemoryPageManagerTest, SnapshotHasTheDocumentedBytes) {
  AddFilled(0xC0);
  AddFilled(0xC1);
  PM.InternalRemovePage(0);
  TADLMemoryStream stream;
  PM.SaveToStream(stream);
  const std::vector<uint8_t> bytes = test::Content(stream);
  // 20 header bytes, 8 for the two bitmap counts, 7 for 50 bits rounded up to bytes, then the 50
  // pages of the map, in use or not: 204835 bytes.
  ASSERT_EQ(bytes.size(), 20u + 8 + 7 + 50u * 4096);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 0), 50);  // allocated page count
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 4), 1);   // last allocated page number
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 8), 50);  // growth step
  EXPECT_EQ(rtl::ReadLE<uint16_t>(bytes, 12), 4096);
  EXPECT_EQ(rtl::ReadLE<uint16_t>(bytes, 14), 0);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 16), 1);  // page count
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 20), 50);  // bitmap: bits, set bits, bytes
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 24), 1);
  // Bit n stands for page n, lowest bit first: page 0 is free and page 1 in use, which gives 0x02.
  EXPECT_EQ(bytes[28], 0x02);
  EXPECT_EQ(bytes[35], 0xC0);           // page 0 keeps its bytes though free
  EXPECT_EQ(bytes[35 + 4096], 0xC1);
  EXPECT_EQ(bytes[35 + 2 * 4096], 0x00);
}

TEST_F(MemoryPageManagerTest, SnapshotLoadsIntoAFreshManagerAndLeavesTheStreamAfterIt) {
  for (uint8_t v = 1; v <= 3; ++v) AddFilled(v);
  PM.InternalRemovePage(1);
  TADLMemoryStream stream;
  PM.SaveToStream(stream);
  // Reading this value back after the load proves that the load stops exactly at the end of the
  // snapshot, so more data can follow in the same stream.
  const int32_t trailer = 0x13579BDF;
  stream.WriteBuffer(&trailer, 4);
  stream.SetPosition(0);

  TADLMemoryPageManager loaded;
  loaded.LoadFromStream(stream);
  loaded.CheckInvariants();
  int32_t after = 0;
  stream.ReadBuffer(&after, 4);
  EXPECT_EQ(after, trailer);
  EXPECT_EQ(loaded.PageCount(), 2);
  EXPECT_EQ(loaded.LastAllocatedPageNo(), 2);
  EXPECT_FALSE(loaded.IsPageAllocated(1));
  TADLPage page(&loaded, nullptr);
  page.SetPageNo(2);
  loaded.InternalReadPage(&page);
  EXPECT_EQ(page.PageBuffer()[17], 3);
  // The loaded bitmap drives numbering as before: the gap at 1 is filled first, then the number
  // after the last one, 3.
  EXPECT_EQ(loaded.DirectAddPage(), 1);
  EXPECT_EQ(loaded.DirectAddPage(), 3);
}

// Fields of the snapshot at their offsets, set to a damaged value.
struct TDamage {
  const char* What;
  std::size_t Offset;
  int32_t Value;
  int Width;
  int32_t Code;
};

TEST_F(MemoryPageManagerTest, DamagedSnapshotsAreRefusedAndChangeNothing) {
  AddFilled(9);
  AddFilled(8);
  TADLMemoryStream stream;
  PM.SaveToStream(stream);
  const std::vector<uint8_t> good = test::Content(stream);
  // The good snapshot has 50 map entries, two pages in use and last number 1. So 51 is one more
  // than the bitmap's bits, 50 is the first number outside 0 to 49, and 3 disagrees with the two
  // set bits. The last two cases damage the bitmap's own counts at 20 and 24 and come back with
  // codes of their own.
  const TDamage damages[] = {
      {"allocated count beyond the bitmap", 0, 51, 4, 20064},
      {"negative allocated count", 0, -1, 4, 20064},
      {"last number outside the map", 4, 50, 4, 20064},
      {"growth step 0", 8, 0, 4, 20064},
      {"huge growth step", 8, 0x7FFFFFFF, 4, 20064},
      {"page size", 12, 8192, 2, 20064},
      {"header size", 14, 21, 2, 20064},
      {"page count off the bitmap", 16, 3, 4, 20064},
      {"stored set-bit count", 24, 5, 4, 10426},
      {"bitmap longer than the stream", 20, 0x7FFFFFF0, 4, 10402},
  };
  for (const TDamage& d : damages) {
    SCOPED_TRACE(d.What);
    std::vector<uint8_t> bytes = good;
    test::PatchLE(bytes, d.Offset, d.Value, d.Width);
    TADLMemoryStream damaged;
    damaged.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    damaged.SetPosition(0);
    TADLMemoryPageManager target;
    // The target holds one page while the snapshot holds two, so a refused load that had already
    // replaced the count would show.
    target.DirectAddPage();
    EXPECT_EQ(CodeOf([&] { target.LoadFromStream(damaged); }), d.Code);
    EXPECT_EQ(target.PageCount(), 1);
    target.CheckInvariants();
  }
  // The cuts leave nothing, a header one byte short, a bitmap broken off inside its 7 bytes (28 to
  // 34), and page data missing its last byte. The test asks just for some error, not a particular
  // code.
  for (std::size_t cut : {std::size_t{0}, std::size_t{19}, std::size_t{30}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    TADLMemoryStream shortened;
    shortened.WriteBuffer(good.data(), static_cast<int64_t>(cut));
    shortened.SetPosition(0);
    TADLMemoryPageManager target;
    EXPECT_NE(CodeOf([&] { target.LoadFromStream(shortened); }), 0);
    EXPECT_EQ(target.PageCount(), 0);
  }
}

}  // namespace
}  // namespace adl
