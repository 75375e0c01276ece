// The free-space map on small geometry (page size 128, four pages an
// extent: 856 pages a PFS page, 3424 a region), checked against a model of
// the pages in use and against its own bitmaps after every change.
#include "engine/storage/space/free_space_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "engine/storage/file/file_faults.h"
#include "engine/table/page/page_arrays.h"
#include "support/storage_test_util.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

constexpr int32_t PagePerPFSPage = (128 - 21) * 8;
constexpr int32_t PagePerExt = PagePerPFSPage * 4;

class FreeSpaceTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;
  std::set<int32_t> Used;

  void SetUp() override { DB.Create(128, 4); }
  TADLDatabaseFreeSpaceManager& FSM() { return DB.FSM(); }
  int32_t Total() { return FSM().Header().TotalPageCount; }

  // The map agrees with itself and with the model.
  void Check() {
    FSM().CheckInvariants();
    int32_t total = Total();
    int32_t free = 0;
    for (int32_t page = 0; page < total; ++page) {
      if (!FSM().IsFSMPage(page) && Used.count(page) == 0) ++free;
    }
    ASSERT_EQ(FSM().Header().FreePageCount, free);
    ASSERT_TRUE(Used.empty() || *Used.rbegin() < total);
  }
  void Take(int32_t page) {
    ASSERT_FALSE(FSM().IsFSMPage(page)) << page;
    ASSERT_TRUE(Used.insert(page).second) << "handed out twice: " << page;
  }
  int32_t Get() {
    int32_t page = FSM().GetPage();
    Take(page);
    return page;
  }
  void Free(int32_t page) {
    FSM().FreePage(page);
    Used.erase(page);
  }
};

TEST_F(FreeSpaceTest, NewDatabaseReusesAFreedPage) {
  EXPECT_EQ(Total(), 3);
  EXPECT_EQ(Get(), 3);
  for (int i = 0; i < 6; ++i) Get();
  Free(5);
  Check();
  EXPECT_EQ(Get(), 5);
  Free(9);  // the last page: the count falls
  EXPECT_EQ(Total(), 9);
  Check();
}

TEST_F(FreeSpaceTest, ReleaseRefusesMapPagesAndBadNumbers) {
  TADLPageArray pages;
  FSM().GetPages(pages, PagePerExt + 10, true);
  for (int32_t page : {0, 1, 2, PagePerPFSPage, 2 * PagePerPFSPage, PagePerExt, PagePerExt + 1, PagePerExt + 2})
    EXPECT_EQ(CodeOf([&] { FSM().FreePage(page); }), 11818) << page;
  EXPECT_EQ(CodeOf([&] { FSM().FreePage(Total()); }), 11816);
  EXPECT_EQ(CodeOf([&] { FSM().FreePage(-5); }), 11816);
  FSM().FreePage(100);
  EXPECT_EQ(CodeOf([&] { FSM().FreePage(100); }), 11817);
  FSM().CheckInvariants();
}

TEST_F(FreeSpaceTest, AppendingAtPFSAndRegionBoundariesMakesMapPages) {
  TADLPageArray pages;
  FSM().GetPages(pages, PagePerPFSPage - 3, true);
  ASSERT_EQ(Total(), PagePerPFSPage);
  EXPECT_EQ(FSM().GetPage(), PagePerPFSPage + 1);
  pages.SetSize(0);
  // Up to the region's end, over the PFS pages 2 x and 3 x PagePerPFSPage.
  FSM().GetPages(pages, PagePerExt - Total() - 2, true);
  EXPECT_EQ(pages.GetItem(0), PagePerPFSPage + 2);
  // Consecutive numbers skip only the PFS pages made on the way.
  for (int32_t i = 1; i < pages.Count(); ++i) {
    int32_t expected = pages.GetItem(i - 1) + 1;
    if (expected % PagePerPFSPage == 0) ++expected;
    ASSERT_EQ(pages.GetItem(i), expected);
  }
  ASSERT_EQ(Total(), PagePerExt);
  EXPECT_EQ(FSM().GetPage(), PagePerExt + 3);
  FSM().CheckInvariants();
}

TEST_F(FreeSpaceTest, FreeTailIsDroppedAcrossMapPages) {
  TADLPageArray pages;
  FSM().GetPages(pages, PagePerExt + 20, true);
  for (int32_t page = 0; page < pages.Count(); ++page) Take(pages.GetItem(page));
  // Free pages in the middle first, then the tail from the end: the count
  // falls over the region's and the PFS pages' map pages.
  for (int32_t page = 600; page < 700; ++page) Free(page);
  Check();
  TADLPageArray tail;
  for (int32_t i = 0; i < pages.Count(); ++i) {
    if (pages.GetItem(i) >= 700) tail.Insert(pages.GetItem(i));
  }
  FSM().FreePages(tail, 0);
  for (int32_t page = 0; page < tail.Count(); ++page) Used.erase(tail.GetItem(page));
  EXPECT_EQ(Total(), 600);
  EXPECT_EQ(FSM().Header().FreePageCount, 0);
  Check();
  // Growing again makes the dropped map pages anew.
  pages.SetSize(0);
  FSM().GetPages(pages, 300, false);
  for (int32_t i = 0; i < pages.Count(); ++i) Take(pages.GetItem(i));
  EXPECT_EQ(pages.GetItem(256), PagePerPFSPage + 1);
  Check();
}

// An extent whose last page is appended while an earlier page of it is
// free is not full: the free page must be found again.
TEST_F(FreeSpaceTest, AppendMarksAnExtentFullOnlyWhenItIs) {
  for (int i = 0; i < 4; ++i) Get();  // pages 3 to 6
  Free(5);
  TADLPageArray pages;
  FSM().GetPages(pages, 1, true);
  EXPECT_EQ(pages.GetItem(0), 7);
  Take(7);
  Check();
  EXPECT_EQ(Get(), 5);
  Check();
}

// Past a long run of full extents (more than a bitmap word of them) the
// lowest free page is still the one handed out, whatever its place in its
// extent and its byte of the bitmap.
TEST_F(FreeSpaceTest, LowestFreePageIsFoundPastManyFullExtents) {
  for (int i = 0; i < 700; ++i) Get();
  for (int32_t page : {650, 301, 299, 5}) Free(page);
  Check();
  for (int32_t expected : {5, 299, 301, 650}) EXPECT_EQ(Get(), expected);
  Check();
  EXPECT_EQ(Get(), 703);
}

TEST_F(FreeSpaceTest, RandomAllocationsMatchTheModel) {
  std::mt19937 random(7);
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    int choice = static_cast<int>(random() % 10);
    if (choice < 4 || Used.empty()) {
      Get();
    } else if (choice < 6) {
      TADLPageArray pages;
      FSM().GetPages(pages, random() % 40, choice == 4);
      for (int32_t i = 0; i < pages.Count(); ++i) Take(pages.GetItem(i));
    } else if (choice < 9) {
      auto it = Used.begin();
      std::advance(it, random() % Used.size());
      Free(*it);
    } else {
      TADLPageArray pages;
      for (auto it = Used.rbegin(); it != Used.rend() && pages.Count() < 30; ++it) pages.Insert(*it);
      uint32_t fromEnd = random() % 20;
      FSM().FreePages(pages, fromEnd);
      for (int32_t i = pages.FirstOfLast(static_cast<int32_t>(fromEnd)); i < pages.Count(); ++i)
        Used.erase(pages.GetItem(i));
    }
    ASSERT_NO_FATAL_FAILURE(Check());
  }
  EXPECT_GT(Total(), PagePerPFSPage);
}

// A change of the map refused at any of its writes, map pages and header
// alike, refused outright or cut short, leaves the header and the map as
// they were, in memory and in the file; the change goes through afterwards.
TEST_F(FreeSpaceTest, FailedWriteLeavesHeaderAndMapAsTheyWere) {
  // Runs change with its n-th write refused, then cut short, for n = 1, 2,
  // ... until it gets all its writes through; returns how many it made.
  const auto refuseEachWrite = [&](const std::function<void()>& change) {
    for (int32_t n = 1;; ++n) {
      for (const bool cut : {false, true}) {
        SCOPED_TRACE(testing::Message() << "write " << n << (cut ? " cut short" : " refused"));
        const TADLFSMHeader before = FSM().Header();
        TADLFileFaults faults;
        (cut ? faults.ShortWrite : faults.FailWrite) = n;
        DatabaseFileFaults = &faults;
        bool refused = false;
        try {
          change();
        } catch (const EADLException&) {
          refused = true;
        }
        DatabaseFileFaults = nullptr;
        if (!refused) {
          EXPECT_FALSE(cut);
          return n - 1;
        }
        EXPECT_EQ(FSM().Header().TotalPageCount, before.TotalPageCount);
        EXPECT_EQ(FSM().Header().FreePageCount, before.FreePageCount);
        EXPECT_EQ(FSM().Header().State, before.State);
        for (int32_t page = 0; page < Total(); ++page)
          EXPECT_EQ(FSM().IsPageMarkedInFile(page), FSM().IsFSMPage(page) || Used.count(page) != 0) << page;
        Check();
      }
    }
  };
  for (int i = 0; i < 8; ++i) Get();  // 3 to 10
  // Extent 0 stops being full, extent 2 empties and leaves the file.
  TADLPageArray pages;
  for (int32_t page : {3, 8, 9, 10}) pages.Insert(page);
  EXPECT_EQ(refuseEachWrite([&] { FSM().FreePages(pages, 0); }), 2);
  for (int32_t page : {3, 8, 9, 10}) Used.erase(page);
  EXPECT_EQ(Total(), 8);
  Check();
  int32_t taken = -1;
  EXPECT_EQ(refuseEachWrite([&] { taken = FSM().GetPage(); }), 3);
  Take(taken);
  EXPECT_EQ(taken, 3);
  Check();
}

TEST(FreeSpaceGeometryTest, CreationRefusesExtentsThatDoNotFitAPFSPage) {
  for (auto [pageSize, extent, code] : {std::tuple{4096, 16, 50029}, {4096, 3, 50028}, {128, 5, 50029}}) {
    test::TDiskDatabase db;
    EXPECT_EQ(CodeOf([&] { db.Create(static_cast<uint16_t>(pageSize), static_cast<uint16_t>(extent)); }), code);
    EXPECT_FALSE(std::filesystem::exists(db.Dir.Path() + "/db.adb"));
  }
}

}  // namespace
}  // namespace adl
