// The record bitmap (the visible records of a cursor) and the record-buffer
// cache. The bitmap's invariants are checked after every change.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/record_buffer_cache.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TTestDatabaseData;
using test::TTestTableData;

// With the item number left at 0, the page number alone decides how two ids compare, so most tests
// name a record by its page.
constexpr TADLRecordID Id(int32_t pageNo, uint16_t itemNo = 0) { return {pageNo, itemNo}; }

// A record manager that only tells a record count.
class CountingRecordManager : public test::TTestRecordManager {
public:
  explicit CountingRecordManager(int64_t count) : TTestRecordManager(8), FCount(count) {}
  int64_t GetRecordCount() override { return FCount; }

private:
  int64_t FCount;
};

// Stands for a table of a chosen size without storing a record; the size matters where the bitmap
// works out its growth steps from the record count.
class TableWithCount : public TTestTableData {
public:
  TableWithCount(TADLDatabaseData* db, int64_t count) : TTestTableData(db) {
    SetRecordManager(std::make_unique<CountingRecordManager>(count));
  }
};

class RecordBitmapTest : public ::testing::Test {
protected:
  RecordBitmapTest() : FTable(&FDatabase, 0), FBitmap(&FTable) { FBitmap.SetActive(true); }
  // Runs while the members are still alive, so changes a test makes without Show are checked at
  // least once, at its end.
  ~RecordBitmapTest() override { FBitmap.CheckInvariants(); }

  void Show(std::initializer_list<int32_t> pageNos) {
    for (int32_t pageNo : pageNos) {
      FBitmap.ShowRecord(Id(pageNo));
      FBitmap.CheckInvariants();
    }
  }
  // Reads the list back through record numbers, which run from 1 to the count inclusive; an empty
  // list gives an empty vector. Item numbers are dropped.
  std::vector<int32_t> Listed() const {
    std::vector<int32_t> pageNos;
    for (int64_t recNo = 1; recNo <= FBitmap.GetRecordCount(); ++recNo)
      pageNos.push_back(FBitmap.GetRecordIDByRecNo(recNo).PageNo);
    return pageNos;
  }

  // The order of these three matters: the table holds on to the database and the bitmap to the
  // table, so each is built after, and destroyed before, what it points to.
  TTestDatabaseData FDatabase;
  TableWithCount FTable;
  TADLRecordBitmap FBitmap;
};

TEST_F(RecordBitmapTest, ShowRecordKeepsAScanInStorageOrderSortedAndDuplicateFree) {
  Show({3, 5, 9});
  EXPECT_TRUE(FBitmap.VisibleRecords().Sorted());
  EXPECT_EQ(FBitmap.VisibleRecords().MaxRecordID(), Id(9));
  // 9 equals the largest id of a sorted list, so it is refused, and the list stays as it was: the
  // final listing has one 9 ahead of the 4.
  EXPECT_EQ(CodeOf([&] { FBitmap.ShowRecord(Id(9)); }), 11328);
  // A smaller id makes the list unsorted; duplicates are then not found.
  Show({4});
  EXPECT_FALSE(FBitmap.VisibleRecords().Sorted());
  Show({9});
  EXPECT_EQ(Listed(), (std::vector<int32_t>{3, 5, 9, 4, 9}));
}

TEST_F(RecordBitmapTest, SortedListsOfMoreThanTenIdsAreSearchedByTheirOrder) {
  // Page 2k gets record number k, so page 50 is number 25, while 51 falls between two neighbours
  // and gives -1.
  for (int32_t pageNo = 1; pageNo <= 40; ++pageNo) Show({pageNo * 2});
  EXPECT_EQ(FBitmap.GetRecNoByRecordID(Id(2)), 1);
  EXPECT_EQ(FBitmap.GetRecNoByRecordID(Id(50)), 25);
  EXPECT_EQ(FBitmap.GetRecNoByRecordID(Id(80)), 40);
  EXPECT_EQ(FBitmap.GetRecNoByRecordID(Id(51)), -1);
}

TEST_F(RecordBitmapTest, RecordNumbersAndTheirErrors) {
  Show({10, 20, 30});
  EXPECT_EQ(FBitmap.GetRecNoByRecordID(Id(20)), 2);
  EXPECT_EQ(FBitmap.GetRecNoByRecordID(Id(25)), -1);
  EXPECT_EQ(FBitmap.GetRecordIDByRecNo(3), Id(30));
  EXPECT_EQ(CodeOf([&] { FBitmap.GetRecordIDByRecNo(0); }), 11326);
  EXPECT_EQ(CodeOf([&] { FBitmap.GetRecordIDByRecNo(4); }), 11326);
  // Record numbers count from 1 but the message shows the position counted from 0: number 0 is
  // reported as item -1, and number 4 would be position 3, one past the end of three.
  EXPECT_EQ(test::RaisedBy([&] { FBitmap.GetRecordIDByRecNo(0); }).Message(),
            u"Invalid item number - ItemNo = -1, ItemCount = 3 - Native error: 11326");
}

TEST_F(RecordBitmapTest, InsertAndHide) {
  Show({10, 20});
  // The new id goes right after the one named second: 10, 20 becomes 10, 15, 20. With the first or
  // last flag set it goes to the front or the end instead, and the second id need not be in the
  // list, as Id(0) is not.
  FBitmap.InsertVisibleRecord(Id(15), Id(10), false, false);
  FBitmap.InsertVisibleRecord(Id(1), Id(0), true, false);
  FBitmap.InsertVisibleRecord(Id(99), Id(0), false, true);
  FBitmap.CheckInvariants();
  // The ids happen to stand in ascending order, yet the list no longer counts as sorted once
  // records are inserted by position.
  EXPECT_FALSE(FBitmap.VisibleRecords().Sorted());
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 10, 15, 20, 99}));
  // Without either flag the neighbour must be listed; 7 is not, so the call raises an error and 5
  // is not added.
  EXPECT_EQ(CodeOf([&] { FBitmap.InsertVisibleRecord(Id(5), Id(7), false, false); }), 11332);
  FBitmap.HideRecord(Id(15));
  EXPECT_EQ(CodeOf([&] { FBitmap.HideRecord(Id(15)); }), 11327);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 10, 20, 99}));
}

TEST_F(RecordBitmapTest, DistinctCountsEveryRecordAskedAboutAndAppendsIt) {
  FBitmap.SetDistinct(true);
  // Under Distinct the question itself changes the list: each id asked about is answered true and
  // appended.
  EXPECT_TRUE(FBitmap.IsRecordVisible(Id(4)));
  EXPECT_TRUE(FBitmap.IsRecordVisible(Id(8)));
  EXPECT_EQ(Listed(), (std::vector<int32_t>{4, 8}));
  FBitmap.SetActive(true);  // clears Distinct
  // With Distinct off this is a plain lookup, so 5 is neither found nor added.
  EXPECT_FALSE(FBitmap.IsRecordVisible(Id(5)));
  FBitmap.SetActive(false);  // empties the list
  EXPECT_EQ(FBitmap.GetRecordCount(), 0);
  EXPECT_TRUE(FBitmap.VisibleRecords().Sorted());
}

TEST_F(RecordBitmapTest, GetRecordSteps) {
  struct Case {
    bool First, Last;
    TADLGetRecordMode Mode;
    int32_t From;  // the info's record id
    TADLGetRecordResult Result;
    int32_t To;  // the id answered (unchanged unless grrOK moves)
  };
  // The position flags outrank the id: from the first position, next gives 10 and prior gives BOF,
  // whatever id is set. With no flag the id must be listed: 25 lies between 20 and 30, but
  // stepping from it is an error, not a move to 30.
  const Case cases[] = {
      {true, false, grmNext, 0, grrOK, 10},     {true, false, grmPrior, 0, grrBOF, 0},
      {true, false, grmCurrent, 0, grrError, 0}, {false, true, grmNext, 0, grrEOF, 0},
      {false, true, grmPrior, 0, grrOK, 30},    {false, true, grmCurrent, 0, grrError, 0},
      {false, false, grmCurrent, 20, grrOK, 20}, {false, false, grmNext, 20, grrOK, 30},
      {false, false, grmPrior, 20, grrOK, 10},  {false, false, grmNext, 30, grrEOF, 30},
      {false, false, grmPrior, 10, grrBOF, 10}, {false, false, grmNext, 25, grrError, 25},
  };
  Show({10, 20, 30});
  for (const Case& c : cases) {
    TADLNavigationInfo info;
    info.FirstPosition = c.First;
    info.LastPosition = c.Last;
    info.GetRecordMode = c.Mode;
    info.RecordID = Id(c.From);
    FBitmap.GetRecord(info);
    SCOPED_TRACE(testing::Message() << c.First << c.Last << c.Mode << " from " << c.From);
    EXPECT_EQ(info.GetRecordResult, c.Result);
    EXPECT_EQ(info.RecordID, Id(c.To));
    EXPECT_EQ(info.FirstPosition, c.First);  // the flags stay the caller's
  }
}

TEST_F(RecordBitmapTest, GetRecordOnAnInactiveOrEmptyList) {
  TADLNavigationInfo info;
  info.FirstPosition = true;
  info.GetRecordMode = grmNext;
  FBitmap.GetRecord(info);
  EXPECT_EQ(info.GetRecordResult, grrEOF);
  Show({1});
  FBitmap.SetActive(false);
  // The same request that gave EOF on an active, empty list is an error on an inactive one, so a
  // caller can tell "no records" from "not usable".
  FBitmap.GetRecord(info);
  EXPECT_EQ(info.GetRecordResult, grrError);
}

TEST(RecordBitmapActivationTest, GrowthStepsFollowTheTableSize) {
  struct Case {
    int64_t RecordCount;
    int32_t AllocBy, MaxAllocBy;
  };
  // The expected steps fit a thousandth and a tenth of the record count, with floors of 10 and
  // 1000: 20000 records give 20 and 2000, while 5 or 0 records fall back to the floors.
  for (const Case& c : {Case{5, 10, 1000}, Case{1000000, 1000, 100000}, Case{0, 10, 1000}, Case{20000, 20, 2000}}) {
    TTestDatabaseData db;
    TableWithCount table(&db, c.RecordCount);
    TADLRecordBitmap bitmap(&table);
    bitmap.PrepareBitmapForActivation();
    EXPECT_EQ(bitmap.VisibleRecords().AllocBy, c.AllocBy) << c.RecordCount;
    EXPECT_EQ(bitmap.VisibleRecords().MaxAllocBy, c.MaxAllocBy) << c.RecordCount;
  }
}

TEST(RecordBitmapActivationTest, RecordIdsCompareInTheTablesStorageOrder) {
  TTestDatabaseData db;
  TableWithCount table(&db, 0);
  // Set before the bitmap is built, since the list is expected to report the table's kind straight
  // after construction.
  table.SetTemporary(true);
  TADLRecordBitmap bitmap(&table);
  EXPECT_TRUE(bitmap.VisibleRecords().Temporary());
  // Temporary tables order by item number first.
  bitmap.ShowRecord(Id(9, 1));
  // By page number 1 would come before 9 and the list would turn unsorted; by item number 2
  // follows 1, so it stays sorted.
  bitmap.ShowRecord(Id(1, 2));
  EXPECT_TRUE(bitmap.VisibleRecords().Sorted());
  // A bitmap needs a table to take its ordering from; a null one is refused in the constructor.
  EXPECT_EQ(CodeOf([] { TADLRecordBitmap orphan(nullptr); }), 10425);
}

TEST(RecordBufferCacheTest, HandsOutTheLowestFreeBufferAndReusesIt) {
  TADLRecordBufferCache cache(100);
  uint8_t* a = cache.GetBuffer();
  uint8_t* b = cache.GetBuffer();
  uint8_t* c = cache.GetBuffer();
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  cache.CheckInvariants();
  // b is released before a, yet a is handed out first below. Both requests are met from released
  // buffers, so the total stays at three.
  cache.FreeBuffer(b);
  cache.FreeBuffer(a);
  EXPECT_EQ(cache.UsedBufferCount(), 1);
  EXPECT_EQ(cache.GetBuffer(), a);
  EXPECT_EQ(cache.GetBuffer(), b);
  EXPECT_EQ(cache.BufferCount(), 3);
  uint8_t foreign[100];
  cache.FreeBuffer(foreign);  // passed over
  EXPECT_EQ(cache.UsedBufferCount(), 3);
  cache.CheckInvariants();
}

}  // namespace
}  // namespace adl
