// The table page maps over a fake page store of 256-byte pages (N = 104
// items per PFS page) through a real table cache: PFS page layout, adding
// PFS pages, the search for room, row-start navigation, row numbers,
// emptying, the stream form, and failures passed on.
#include "engine/storage/record/table_page_maps_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"
#include "rtl/stream/memory_stream.h"
#include "support/fake_disk_table.h"
#include "support/fake_page_manager.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TFakeDiskTable;

constexpr int32_t MapsSession = 1;  // the writing session
constexpr int32_t N = 104;

class TablePageMapsTest : public ::testing::Test {
protected:
  test::TFakePageManager PM{256, 21};
  TFakeDiskTable Table{&PM};
  TADLTablePageMapsManager Maps{&Table, 10};

  // A new data page of that type with its item set; returns its number.
  int32_t Add(TADLTablePageType type, uint16_t value) {
    TADLPage* page = Maps.AddPage(MapsSession, type);
    const int32_t pageNo = page->PageNo();
    Table.Pages.PutPage(page);
    Maps.SetPageRecordCount(MapsSession, pageNo, type, value);
    Maps.CheckInvariants(MapsSession);
    return pageNo;
  }
  void Apply() { Table.Pages.ApplyChanges(1, dbstNone, 0); }
  // Makes the store hand out numbers from `first` on.
  void Occupy(int32_t first) {
    for (int32_t pageNo = 0; pageNo < first; ++pageNo) PM.Store(pageNo, std::vector<uint8_t>(256, 0));
  }
  std::vector<int32_t> PFSPages() const {
    std::vector<int32_t> pages;
    for (const TADLTablePFSPageMapItem& item : Maps.Items()) pages.push_back(item.PageNo);
    return pages;
  }
};

TEST_F(TablePageMapsTest, ItemsPerPageFollowThePageDataSize) {
  EXPECT_EQ(Maps.PFSItemsPerPage(), N);
  test::TFakePageManager big(4096, 21);
  TFakeDiskTable table(&big);
  EXPECT_EQ(TADLTablePageMapsManager(&table, 10).PFSItemsPerPage(), 1811);
  EXPECT_EQ(CodeOf([] { TADLTablePageMapsManager(nullptr, 10); }), 10500);
  TFakeDiskTable noCache(nullptr);
  EXPECT_EQ(CodeOf([&] { TADLTablePageMapsManager(&noCache, 10); }), 10502);
}

TEST_F(TablePageMapsTest, PFSPageHasTheDocumentedBytes) {
  EXPECT_EQ(Add(tptRowStart, 3), 0);
  EXPECT_EQ(Add(tptRowContinue, 0), 2);
  EXPECT_EQ(Add(tptVarchar, 200), 3);
  EXPECT_EQ(Add(tptBLOB, 17), 4);
  EXPECT_EQ(Add(tptBLOB, 0), 5);
  EXPECT_EQ(PFSPages(), std::vector<int32_t>{1});
  Apply();
  const std::vector<uint8_t> pfs = PM.Stored(1);
  ASSERT_EQ(pfs.size(), 256u);
  const TADLDiskPageHeader header = ReadDiskPageHeader(pfs);
  EXPECT_EQ(header.PageType, 13);
  EXPECT_EQ(header.ObjectID, 7);
  const std::vector<uint8_t> data(pfs.begin() + 21, pfs.end());
  const uint16_t values[] = {3, 0xFFFF, 0, 200, 17, 0, 0xFFFF};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(rtl::ReadLE<uint16_t>(data, 2 * k), values[k]) << k;
  EXPECT_EQ(rtl::ReadLE<uint16_t>(data, 2 * (N - 1)), 0xFFFF);
  // Types 0, -, 1, 2 in the first byte; 3, 3 in the second.
  EXPECT_EQ(data[2 * N], 0x00 | (1 << 4) | (2 << 6));
  EXPECT_EQ(data[2 * N + 1], 0x03 | (3 << 2));
  EXPECT_EQ(Maps.Items()[0].PageRecordCount, 3);
}

TEST_F(TablePageMapsTest, AFirstDataPageAddsAllThePFSPagesItNeedsAtOnce) {
  Occupy(210);
  EXPECT_EQ(Add(tptRowStart, 1), 210);
  // ceil(211 / 104) = 3 PFS pages, allocated together after the data page.
  EXPECT_EQ(PFSPages(), (std::vector<int32_t>{211, 212, 213}));
  EXPECT_EQ(Maps.PageCount(), 211);
  EXPECT_EQ(Add(tptRowStart, 2), 214);
  EXPECT_EQ(Maps.TablePFSPageCount(), 3);
  EXPECT_EQ(Maps.GetRecordCount(), 3);
  Maps.CheckInvariants(MapsSession);
}

TEST_F(TablePageMapsTest, AFailedPFSPageIsPassedOnAndLeavesTheMap) {
  Add(tptRowStart, 1);
  Apply();
  Occupy(N + 1);  // the next data page needs a second PFS page
  PM.FailAllocation = PM.Allocations + 2;
  EXPECT_EQ(CodeOf([&] { Maps.AddPage(MapsSession, tptRowStart); }), 20037);
  EXPECT_EQ(Maps.TablePFSPageCount(), 1);
  EXPECT_EQ(Maps.PageCount(), 1);
  Table.Pages.CancelChanges();
  PM.FailAllocation = 0;
  EXPECT_EQ(Add(tptRowStart, 1), N + 1);
  EXPECT_EQ(Maps.TablePFSPageCount(), 2);
}

TEST_F(TablePageMapsTest, APFSPageAlreadyInTheMapIsRefused) {
  // A map that names page 105 as its PFS page, which the store still has free.
  rtl::TMemoryStream stream;
  const int32_t form[] = {N, 1, N + 1, 0};
  stream.WriteBuffer(form, sizeof form);
  stream.SetPosition(0);
  Maps.LoadFileFromStream(stream);
  Occupy(N);
  EXPECT_EQ(CodeOf([&] { Maps.AddPage(MapsSession, tptRowStart); }), 10480);
  EXPECT_EQ(Maps.TablePFSPageCount(), 1);
  EXPECT_EQ(Maps.PageCount(), N);
}

TEST_F(TablePageMapsTest, RoomForNewData) {
  const int32_t full = Add(tptRowStart, 4);
  const int32_t roomy = Add(tptRowStart, 3);
  const int32_t value = Add(tptVarchar, 50);
  uint16_t entry = 0;
  // A row page with as many rows as it can hold is never chosen.
  TADLPage* page = Maps.GetPageForAddingNewData(MapsSession, tptRowStart, 4, entry);
  EXPECT_EQ(page->PageNo(), roomy);
  EXPECT_EQ(entry, 3);
  Table.Pages.PutPage(page);
  Maps.SetPageRecordCount(MapsSession, roomy, tptRowStart, 4);
  page = Maps.GetPageForAddingNewData(MapsSession, tptRowStart, 4, entry);
  EXPECT_NE(page->PageNo(), full);
  EXPECT_NE(page->PageNo(), roomy);
  EXPECT_EQ(entry, 0xFFFF);
  Table.Pages.PutPage(page);
  // A value page with exactly the bytes asked for is.
  page = Maps.GetPageForAddingNewData(MapsSession, tptVarchar, 50, entry);
  EXPECT_EQ(page->PageNo(), value);
  EXPECT_EQ(entry, 50);
  Table.Pages.PutPage(page);
  page = Maps.GetPageForAddingNewData(MapsSession, tptBLOB, 10, entry);
  EXPECT_NE(page->PageNo(), value);
  EXPECT_EQ(entry, 0xFFFF);
  Table.Pages.PutPage(page);
}

// The search tests items in blocks: the lowest page with room must still win,
// wherever it lies in a block and past runs of full pages, and a value page
// whose free bytes look like a row count with room must not pass for a row page.
TEST_F(TablePageMapsTest, TheLowestPageWithRoomWinsPastFullRuns) {
  std::vector<int32_t> pages;
  for (int32_t i = 0; i < 70; ++i) pages.push_back(i % 3 == 0 ? Add(tptVarchar, 1) : Add(tptRowStart, 4));
  auto found = [&](TADLTablePageType type, uint16_t size) {
    uint16_t entry = 0;
    TADLPage* page = Maps.GetPageForAddingNewData(MapsSession, type, size, entry);
    const int32_t pageNo = page->PageNo();
    Table.Pages.PutPage(page);
    return pageNo;
  };
  for (int32_t roomy : {47, 68, 31, 2}) {
    SCOPED_TRACE(roomy);
    Maps.SetPageRecordCount(MapsSession, pages[static_cast<std::size_t>(roomy)], tptRowStart, 2);
    EXPECT_EQ(found(tptRowStart, 4), pages[static_cast<std::size_t>(roomy)]);
    Maps.SetPageRecordCount(MapsSession, pages[static_cast<std::size_t>(roomy)], tptRowStart, 4);
  }
  Maps.SetPageRecordCount(MapsSession, pages[63], tptVarchar, 200);
  EXPECT_EQ(found(tptVarchar, 100), pages[63]);
  // Free byte counts and sizes beyond 32767 compare as unsigned numbers.
  Maps.SetPageRecordCount(MapsSession, pages[63], tptVarchar, 40000);
  EXPECT_EQ(found(tptVarchar, 40000), pages[63]);
  EXPECT_NE(found(tptVarchar, 40001), pages[63]);
}

TEST_F(TablePageMapsTest, SearchProbesAtMostTheRetryCount) {
  const int32_t first = Add(tptVarchar, 90);
  Occupy(2 * N + 5);
  Add(tptVarchar, 5);  // the third PFS page's
  ASSERT_EQ(Maps.TablePFSPageCount(), 3);
  Apply();
  for (int32_t retries : {1, 3, 10}) {
    SCOPED_TRACE(retries);
    TADLTablePageMapsManager maps(&Table, retries);
    rtl::TMemoryStream form;
    Maps.SaveFileToStream(form);
    form.SetPosition(0);
    maps.LoadFileFromStream(form);
    uint16_t entry = 0;
    TADLPage* page = maps.GetPageForAddingNewData(MapsSession, tptVarchar, 80, entry);
    // Sequential from the last PFS page to the first once the retries reach them all.
    EXPECT_EQ(page->PageNo() == first, retries >= 3);
    Table.Pages.PutPage(page);
    Table.Pages.CancelChanges();
  }
}

TEST_F(TablePageMapsTest, NavigationAndRowNumbers) {
  for (int32_t probe : {0, 5}) {
    EXPECT_EQ(Maps.GetFirstRowBeginPageNo(MapsSession), -1);
    EXPECT_EQ(Maps.GetLastRowBeginPageNo(MapsSession), -1);
    EXPECT_EQ(Maps.GetNextRowBeginPageNo(MapsSession, probe), -1);
    EXPECT_EQ(Maps.GetPriorRowBeginPageNo(MapsSession, probe), -1);
    EXPECT_EQ(Maps.GetRecordIDByRecNo(MapsSession, 0).PageNo, -1);
    EXPECT_EQ(Maps.GetRecNoByRecordID(MapsSession, {probe, 0}), -1);
  }
  const int32_t a = Add(tptRowStart, 3);  // page 0
  Add(tptVarchar, 10);                    // page 2
  Occupy(2 * N + 5);
  const int32_t b = Add(tptRowStart, 2);  // in the third PFS page
  const int32_t c = Add(tptRowStart, 1);
  Add(tptRowContinue, 0);
  ASSERT_EQ(Maps.TablePFSPageCount(), 3);

  EXPECT_EQ(Maps.GetFirstRowBeginPageNo(MapsSession), a);
  EXPECT_EQ(Maps.GetLastRowBeginPageNo(MapsSession), c);
  EXPECT_EQ(Maps.GetNextRowBeginPageNo(MapsSession, a), b);
  EXPECT_EQ(Maps.GetNextRowBeginPageNo(MapsSession, b), c);
  EXPECT_EQ(Maps.GetNextRowBeginPageNo(MapsSession, c), -1);
  EXPECT_EQ(Maps.GetPriorRowBeginPageNo(MapsSession, c), b);
  EXPECT_EQ(Maps.GetPriorRowBeginPageNo(MapsSession, b), a);
  EXPECT_EQ(Maps.GetPriorRowBeginPageNo(MapsSession, a), -1);
  EXPECT_EQ(Maps.GetPriorRowBeginPageNo(MapsSession, 10 * N), c);

  struct {
    int64_t RecNo;
    int32_t PageNo;
    uint16_t Ordinal;
  } const rows[] = {{0, a, 0}, {2, a, 2}, {3, b, 0}, {4, b, 1}, {5, c, 0}, {6, -1, 0}, {-1, -1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.RecNo);
    const TADLRecordID id = Maps.GetRecordIDByRecNo(MapsSession, row.RecNo);
    EXPECT_EQ(id.PageNo, row.PageNo);
    if (row.PageNo < 0) continue;
    EXPECT_EQ(id.PageItemNo, row.Ordinal);
    EXPECT_EQ(Maps.GetRecNoByRecordID(MapsSession, id), row.RecNo - row.Ordinal);
  }
  EXPECT_EQ(Maps.GetRecordCount(), 6);
  EXPECT_EQ(Maps.GetRecNoByRecordID(MapsSession, {3 * N, 0}), -1);
}

TEST_F(TablePageMapsTest, RemovingARowPageTakesItsRowsOffTheMap) {
  const int32_t page = Add(tptRowStart, 5);
  Add(tptRowStart, 2);
  EXPECT_EQ(Maps.Items()[0].PageRecordCount, 7);
  Maps.RemovePage(MapsSession, page, tptRowStart);
  Maps.CheckInvariants(MapsSession);
  EXPECT_EQ(Maps.Items()[0].PageRecordCount, 2);
  EXPECT_EQ(Maps.GetPageRecordCount(MapsSession, page), 0xFFFF);
  // A row page's count moves by the change, from and to none.
  Maps.SetPageRecordCount(MapsSession, page, tptRowStart, 4);
  EXPECT_EQ(Maps.Items()[0].PageRecordCount, 6);
  Maps.SetPageRecordCount(MapsSession, page, tptRowStart, 1);
  EXPECT_EQ(Maps.Items()[0].PageRecordCount, 3);
  Maps.CheckInvariants(MapsSession);
}

TEST_F(TablePageMapsTest, ItemsBeyondTheMapAreRefused) {
  Add(tptRowStart, 1);
  TADLTablePageType type;
  uint16_t value;
  EXPECT_EQ(CodeOf([&] { Maps.SetPageRecordCount(MapsSession, N, tptRowStart, 1); }), 10513);
  EXPECT_EQ(CodeOf([&] { Maps.GetPageTypeAndRecordCount(MapsSession, N + 3, type, value); }), 10515);
  EXPECT_EQ(CodeOf([&] { Maps.GetPageRecordCount(MapsSession, -1); }), 10515);
}

TEST_F(TablePageMapsTest, EmptyFreesEveryDataAndPFSPage) {
  Add(tptRowStart, 2);   // page 0, PFS page 1
  Add(tptVarchar, 9);    // page 2
  Occupy(N + 2);         // pages 3 to 105 belong to others
  Add(tptBLOB, 1);       // page 106, PFS page 107
  Apply();
  EXPECT_EQ(PM.AllocatedCount(), N + 4);
  Maps.Empty(MapsSession);
  Apply();
  EXPECT_EQ(Maps.TablePFSPageCount(), 0);
  EXPECT_EQ(Maps.PageCount(), 0);
  EXPECT_EQ(PM.AllocatedCount(), N - 1);
  for (int32_t pageNo : {0, 1, 2, 106, 107}) EXPECT_FALSE(PM.IsAllocated(pageNo)) << pageNo;
  Maps.CheckInvariants(MapsSession);
}

TEST_F(TablePageMapsTest, StreamFormRoundTripAndDamage) {
  Add(tptRowStart, 3);
  Occupy(N + 1);
  Add(tptRowStart, 2);
  rtl::TMemoryStream stream;
  Maps.SaveFileToStream(stream);
  const std::vector<uint8_t> bytes = test::Content(stream);
  ASSERT_EQ(bytes.size(), 8u + 2 * 8);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 0), N + 2);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 4), 2);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 8), 1);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 12), 3);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 16), N + 2);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 20), 2);

  stream.SetPosition(0);
  TADLTablePageMapsManager loaded(&Table, 10);
  loaded.LoadFileFromStream(stream);
  EXPECT_EQ(loaded.PageCount(), N + 2);
  EXPECT_EQ(loaded.GetRecordCount(), 5);
  loaded.CheckInvariants(MapsSession);

  for (std::size_t cut : {std::size_t{2}, std::size_t{6}, std::size_t{20}}) {
    rtl::TMemoryStream shortened;
    shortened.WriteBuffer(bytes.data(), static_cast<int64_t>(cut));
    shortened.SetPosition(0);
    EXPECT_EQ(CodeOf([&] { loaded.LoadFileFromStream(shortened); }), cut < 4 ? 11773 : cut < 8 ? 11774 : 11775);
  }
  std::vector<uint8_t> huge = bytes;
  test::PatchLE(huge, 4, 0x10000000, 4);
  rtl::TMemoryStream damaged;
  damaged.WriteBuffer(huge.data(), static_cast<int64_t>(huge.size()));
  damaged.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFileFromStream(damaged); }), 11775);
  test::PatchLE(huge, 4, -1, 4);
  damaged.SetPosition(0);
  damaged.WriteBuffer(huge.data(), static_cast<int64_t>(huge.size()));
  damaged.SetPosition(0);
  EXPECT_THROW(loaded.LoadFileFromStream(damaged), rtl::ERangeError);
  EXPECT_EQ(loaded.TablePFSPageCount(), 2);
}

}  // namespace
}  // namespace adl
