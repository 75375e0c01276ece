// The page cache: the modification lifecycle of one session, stamps and
// stale copies, eviction, and pages moving between table and database
// cache. Every test checks the cache's invariants after each change.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/table/cache/cache.h"
#include "engine/table/cache/stamp_history.h"
#include "engine/table/data/table_page_access.h"
#include "rtl/base/system.h"
#include "support/fake_page_manager.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TFakePageManager;

constexpr int32_t CacheSession = 1;
constexpr int32_t OtherSession = 2;
constexpr uint32_t CacheState = 10;

std::vector<uint8_t> Filled(int32_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

// A table cache over the database cache of a store with three stored pages
// (0, 1, 2), each filled with its number plus one, for header size 0 or 21.
class CacheTest : public ::testing::TestWithParam<uint16_t> {
protected:
  CacheTest() : FManager(256, GetParam()), FTable(&FManager) {
    for (int32_t pageNo = 0; pageNo < 3; ++pageNo) FManager.Store(pageNo, Stamped(pageNo + 1));
  }
  ~CacheTest() override {
    Check();
    EXPECT_EQ(FCache.UpdatedPageCount(), 0);
  }

  // Page bytes filled with value behind a fresh header when the store has
  // headers.
  std::vector<uint8_t> Stamped(uint8_t value) {
    std::vector<uint8_t> bytes = Filled(256, value);
    if (GetParam() > 0) WriteDiskPageHeader(bytes, FreshDiskPageHeader());
    return bytes;
  }
  uint8_t Content(TADLPage* page) { return page->PageBuffer()[255]; }
  uint8_t StoredContent(int32_t pageNo) { return FManager.Stored(pageNo).at(255); }
  void Fill(TADLPage* page, uint8_t value) {
    std::fill(page->PageData().begin(), page->PageData().begin() + page->PageDataSize(), value);
  }
  void Check() {
    FCache.CheckInvariants();
    FManager.Cache()->CheckInvariants();
  }
  TADLPage* Read(int32_t pageNo, uint32_t state = CacheState) {
    return FCache.GetPage(CacheSession, pageNo, dbstData, state, true, false, false);
  }
  TADLPage* ReadForUpdate(int32_t pageNo, bool makeCopy, uint32_t state = CacheState) {
    return FCache.GetPage(CacheSession, pageNo, dbstData, state, true, true, makeCopy);
  }
  // The state a request must carry to find the shared page current; 0 when
  // it is not listed or stale for good.
  uint32_t StateOf(int32_t pageNo) {
    uint32_t state = 0;
    return FCache.SharedPageState(pageNo, state) ? state : 0;
  }
  // The store reads one read of pageNo under state takes.
  int ReadsFor(int32_t pageNo, uint32_t state, TADLDBStateType stateType = dbstData) {
    const int before = FManager.Reads;
    FTable.PutPage(FTable.GetPage(CacheSession, pageNo, stateType, state, true, false, false));
    return FManager.Reads - before;
  }
  // A commit of this process: pageNo filled with value in a modification
  // under recorded, applied as newState.
  void Commit(int32_t pageNo, uint8_t value, uint32_t recorded, uint32_t newState) {
    TADLPage* page = ReadForUpdate(pageNo, false, recorded);
    Fill(page, value);
    FTable.PutPage(page);
    FTable.ApplyChanges(newState, dbstNone, 0);
    Check();
  }

  TFakePageManager FManager;
  TADLTablePageAccess FTable;
  TADLTableCache& FCache = *FTable.Cache();
};

INSTANTIATE_TEST_SUITE_P(HeaderSizes, CacheTest, ::testing::Values(uint16_t{0}, uint16_t{21}));

TEST_P(CacheTest, ReadingCachesOnePageObjectPerNumber) {
  TADLPage* first = Read(1);
  TADLPage* second = FTable.GetPage(OtherSession, 1, dbstData, CacheState, true, false, false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->UseCount(), 2);
  EXPECT_EQ(Content(first), 2);
  EXPECT_EQ(FManager.Reads, 1);
  FTable.PutPage(first);
  FTable.PutPage(second);
  EXPECT_EQ(first->UseCount(), 0);
  FTable.PutPage(first);  // stays at 0
  EXPECT_EQ(first->UseCount(), 0);
  EXPECT_EQ(FCache.SharedPageCount(), 1);
  Check();
}

TEST_P(CacheTest, TakeOverWithoutCopyThenApplyWritesOncePerPageInOrder) {
  TADLPage* shared = Read(2);
  FTable.PutPage(shared);
  TADLPage* taken = ReadForUpdate(2, false);
  EXPECT_EQ(taken, shared);  // the shared object itself became private
  EXPECT_EQ(FCache.SharedPageCount(), 0);
  EXPECT_TRUE(taken->Updated());
  EXPECT_EQ(FCache.ActiveSessionID(), CacheSession);
  Check();
  Fill(taken, 0x22);
  TADLPage* added = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  EXPECT_EQ(added->PageNo(), 3);
  Fill(added, 0x33);
  TADLPage* copied = ReadForUpdate(0, true);
  Fill(copied, 0x11);
  for (TADLPage* page : {taken, added, copied}) FTable.PutPage(page);
  Check();
  EXPECT_EQ(FManager.Writes, 0);  // nothing reaches storage before the apply

  FTable.ApplyChanges(CacheState + 1, dbstNone, 0);
  Check();
  EXPECT_EQ(FManager.WriteOrder, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(StoredContent(0), 0x11);
  EXPECT_EQ(StoredContent(2), 0x22);
  EXPECT_EQ(StoredContent(3), 0x33);
  EXPECT_EQ(FCache.ActiveSessionID(), -1);
  EXPECT_EQ(FCache.SharedPageCount(), 3);
  for (int32_t pageNo : {0, 2, 3}) {
    TADLPage* page = FCache.FindSharedPage(pageNo);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(StateOf(pageNo), CacheState + 1);
    EXPECT_FALSE(page->Updated());
  }
  // The restamped pages are current for the new state: no read.
  FTable.PutPage(Read(2, CacheState + 1));
  EXPECT_EQ(FManager.Reads, 2);
}

TEST_P(CacheTest, MakeCopyLeavesTheSharedPageAsItWas) {
  TADLPage* shared = Read(1);
  FTable.PutPage(shared);
  TADLPage* copy = ReadForUpdate(1, true);
  EXPECT_NE(copy, shared);
  Fill(copy, 0x77);
  EXPECT_EQ(Content(shared), 2);
  EXPECT_EQ(FCache.FindSharedPage(1), shared);
  // Another session still reads the old content.
  TADLPage* other = FTable.GetPage(OtherSession, 1, dbstData, CacheState, true, false, false);
  EXPECT_EQ(Content(other), 2);
  FTable.PutPage(other);
  // The modifying session sees its private copy.
  TADLPage* again = Read(1);
  EXPECT_EQ(again, copy);
  FTable.PutPage(again);
  FTable.PutPage(copy);
  // A page not cached yet gets a shared copy beside the private one.
  TADLPage* fresh = ReadForUpdate(0, true);
  ASSERT_NE(FCache.FindSharedPage(0), nullptr);
  EXPECT_NE(FCache.FindSharedPage(0), fresh);
  EXPECT_EQ(Content(FCache.FindSharedPage(0)), 1);
  FTable.PutPage(fresh);
  Check();
  FTable.CancelChanges();
  Check();
  EXPECT_EQ(Content(FCache.FindSharedPage(1)), 2);
}

TEST_P(CacheTest, UpdatePageTurnsAHeldPageIntoAPrivateOne) {
  TADLPage* page = Read(0);
  FTable.UpdatePage(CacheSession, page, dbstData, CacheState, true);
  Check();
  TADLPage* sharedCopy = FCache.FindSharedPage(0);
  ASSERT_NE(sharedCopy, nullptr);
  EXPECT_NE(sharedCopy, page);
  EXPECT_EQ(sharedCopy->UseCount(), 0);
  EXPECT_TRUE(page->Updated());
  FTable.UpdatePage(CacheSession, page, dbstData, CacheState, true);  // already private: nothing
  Fill(page, 0x44);
  TADLPage* other = Read(1);
  FTable.UpdatePage(CacheSession, other, dbstData, CacheState, false);
  EXPECT_EQ(FCache.FindSharedPage(1), nullptr);
  FTable.PutPage(page);
  FTable.PutPage(other);
  FTable.ApplyChanges(CacheState, dbstNone, 0);
  EXPECT_EQ(FManager.WriteOrder, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(StoredContent(0), 0x44);
}

TEST_P(CacheTest, ParameterAndSessionChecks) {
  EXPECT_EQ(CodeOf([&] { FTable.GetPage(CacheSession, 0, dbstData, CacheState, true, false, true); }), 11801);
  EXPECT_EQ(CodeOf([&] { FTable.GetPage(-1, 0, dbstData, CacheState, true, false, false); }), 11801);
  EXPECT_EQ(FCache.ActiveSessionID(), -1);
  TADLPage* added = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  auto second = test::RaisedBy([&] { FTable.AddPage(OtherSession, dbstData, CacheState, false); });
  EXPECT_EQ(second.NativeError(), 11828);
  const std::u16string& text = second.Message();
  EXPECT_NE(text.find(u"SessionID = 2, FActiveSessionID = 1"), std::u16string::npos);
  EXPECT_NE(text.find(u"ClassName = TADLTableCache, Self = "), std::u16string::npos);
  // The address at full pointer width.
  std::size_t self = text.find(u"Self = ") + 7;
  EXPECT_EQ(text.find(u" - Native error", self) - self, 2 * sizeof(void*));
  EXPECT_EQ(CodeOf([&] { FTable.GetPage(OtherSession, 0, dbstData, CacheState, true, true, false); }), 11828);
  // The first session's work is untouched.
  EXPECT_EQ(FCache.ActiveSessionID(), CacheSession);
  EXPECT_EQ(FCache.UpdatedPageCount(), 1);
  FTable.PutPage(added);
  FTable.RemovePage(CacheSession, 0, dbstData, CacheState);
  EXPECT_EQ(CodeOf([&] { FTable.RemovePage(CacheSession, 0, dbstData, CacheState); }), 11807);
  TADLPageArray pages;
  pages.Insert(0);
  pages.Insert(1);
  EXPECT_EQ(CodeOf([&] { FTable.RemovePages(pages, CacheSession, dbstData, CacheState, 0); }), 11846);
  EXPECT_EQ(FCache.DeletedPages().Count(), 1);  // the check came before any change
  FTable.RemovePages(pages, CacheSession, dbstData, CacheState, 1);  // only the last
  EXPECT_EQ(FCache.DeletedPages().Count(), 2);
  Check();
  FTable.CancelChanges();
}

TEST_P(CacheTest, CancelGivesBackAddedPagesButNotThoseAddedThenRemoved) {
  TADLPage* kept = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  TADLPage* dropped = FTable.AddPage(CacheSession, dbstData, CacheState, true);
  EXPECT_EQ(dropped->UseCount(), 0);
  int32_t keptNo = kept->PageNo(), droppedNo = dropped->PageNo();
  FTable.PutPage(kept);
  FTable.RemovePage(CacheSession, droppedNo, dbstData, CacheState);  // unheld: freed at once
  FTable.RemovePage(CacheSession, 1, dbstData, CacheState);          // a stored page
  Check();
  EXPECT_EQ(FCache.UpdatedPageCount(), 1);
  FTable.CancelChanges();
  Check();
  EXPECT_FALSE(FManager.IsAllocated(keptNo));
  EXPECT_TRUE(FManager.IsAllocated(droppedNo));
  EXPECT_TRUE(FManager.IsAllocated(1));
  EXPECT_EQ(FManager.Releases, 1);
  EXPECT_EQ(FCache.ActiveSessionID(), -1);
}

TEST_P(CacheTest, RemovedNumbersAreReusedOnlyAfterTheLastPutPage) {
  TADLPage* page = ReadForUpdate(1, false);
  FTable.RemovePage(CacheSession, 1, dbstData, CacheState);
  EXPECT_TRUE(page->Deleted());
  Check();
  TADLPage* other = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  EXPECT_EQ(other->PageNo(), 3);  // 1 is still held
  FTable.PutPage(page);           // frees it
  Check();
  TADLPage* reused = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  EXPECT_EQ(reused->PageNo(), 1);
  EXPECT_EQ(FCache.DeletedPages().Count(), 0);
  FTable.PutPage(other);
  FTable.PutPage(reused);
  // AddPages reuses the removed numbers first, then asks the store.
  FTable.RemovePage(CacheSession, 2, dbstData, CacheState);
  TADLPageArray pages;
  FTable.AddPages(pages, 3, false, CacheSession, dbstData, CacheState, true);
  EXPECT_EQ(pages.Count(), 3);
  EXPECT_EQ(pages.GetItem(0), 2);
  Check();
  FTable.ApplyChanges(CacheState, dbstNone, 0);
  Check();
  EXPECT_EQ(FManager.Releases, 0);
}

// The session's lookups of its own pages, which a short list of those found
// last answers first, never give a page that has left the private list: not
// one removed (whose number comes back with a new page), nor one an apply
// made shared.
TEST_P(CacheTest, ASessionFindsItsOwnPagesOnlyWhileTheyArePrivate) {
  TADLPage* first = ReadForUpdate(1, false);
  FTable.PutPage(first);
  TADLPage* again = ReadForUpdate(1, false);
  EXPECT_EQ(again, first);
  FTable.PutPage(again);
  Check();
  FTable.RemovePage(CacheSession, 1, dbstData, CacheState);
  Check();
  TADLPage* reused = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  ASSERT_EQ(reused->PageNo(), 1);
  Fill(reused, 0x30);
  FTable.PutPage(reused);
  TADLPage* found = ReadForUpdate(1, false);
  EXPECT_EQ(Content(found), 0x30);
  FTable.PutPage(found);
  FTable.ApplyChanges(CacheState + 1, dbstNone, 0);
  Check();
  TADLPage* afterApply = ReadForUpdate(1, false, CacheState + 1);
  EXPECT_TRUE(afterApply->Updated());
  EXPECT_EQ(FCache.UpdatedPageCount(), 1);
  EXPECT_EQ(FCache.FindSharedPage(1), nullptr);
  FTable.PutPage(afterApply);
  Check();
  FTable.CancelChanges();
}

// Numbers 64 apart share a place in that list: each lookup finds its own
// page, and removing one page leaves the other findable.
TEST_P(CacheTest, PrivatePagesSharingARecentPlaceStayApart) {
  constexpr int32_t Near = 1, Far = 65;
  FManager.Store(Far, Stamped(0x41));
  for (int round = 0; round < 2; ++round) {
    for (int32_t pageNo : {Near, Far}) {
      // The second lookup of each page answers from the list.
      TADLPage* page = ReadForUpdate(pageNo, false);
      if (round == 0) Fill(page, static_cast<uint8_t>(0x50 + pageNo));
      EXPECT_EQ(Content(page), 0x50 + pageNo);
      FTable.PutPage(page);
      Check();
    }
  }
  FTable.RemovePage(CacheSession, Far, dbstData, CacheState);
  Check();
  TADLPage* near = ReadForUpdate(Near, false);
  EXPECT_EQ(Content(near), 0x50 + Near);
  FTable.PutPage(near);
  TADLPage* reused = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  ASSERT_EQ(reused->PageNo(), Far);
  Fill(reused, 0x30);
  FTable.PutPage(reused);
  TADLPage* found = ReadForUpdate(Far, false);
  EXPECT_EQ(Content(found), 0x30);
  FTable.PutPage(found);
  Check();
  FTable.CancelChanges();
}

TEST_P(CacheTest, ApplyReleasesRemovedPagesAndDropsTheirSharedCopies) {
  FTable.PutPage(Read(0));
  FTable.PutPage(Read(1));
  TADLPageArray pages;
  pages.Insert(0);
  pages.Insert(1);
  FTable.RemovePages(pages, CacheSession, dbstData, CacheState, 1);
  FTable.ApplyChanges(CacheState, dbstNone, 0);
  Check();
  EXPECT_FALSE(FManager.IsAllocated(1));
  EXPECT_TRUE(FManager.IsAllocated(0));
  EXPECT_EQ(FCache.FindSharedPage(1), nullptr);
  EXPECT_NE(FCache.FindSharedPage(0), nullptr);
}

TEST_P(CacheTest, StalePageIsReadAgainOnceUnderTheStateAskedFor) {
  TADLPage* held = Read(0);
  FManager.Store(0, Stamped(0x99));  // another process changed it
  TADLPage* fresh = Read(0, CacheState + 5);
  EXPECT_EQ(FManager.Reads, 2);
  EXPECT_NE(fresh, held);  // read into a new object: the holder's bytes stay
  EXPECT_EQ(Content(held), 1);
  EXPECT_EQ(Content(fresh), 0x99);
  EXPECT_EQ(fresh->State(), CacheState + 5);  // what was read is the page as of that state
  EXPECT_EQ(FCache.FindSharedPage(0), fresh);
  Check();
  FTable.PutPage(held);  // the replaced page goes with its last holder
  FTable.PutPage(fresh);
  FTable.PutPage(Read(0, CacheState + 5));
  EXPECT_EQ(FManager.Reads, 2);
  // The apply stamps pages of the recorded or the new state with the new
  // one and drops pages of any other state.
  FTable.PutPage(Read(1, CacheState + 2));
  FTable.PutPage(Read(2));
  FTable.AddPage(CacheSession, dbstData, CacheState, true);  // records State
  FTable.ApplyChanges(CacheState + 6, dbstNone, 0);
  Check();
  EXPECT_EQ(StateOf(2), CacheState + 6);
  EXPECT_EQ(FCache.FindSharedPage(0), nullptr);
  EXPECT_EQ(FCache.FindSharedPage(1), nullptr);
  FTable.PutPage(Read(2, CacheState + 6));
  EXPECT_EQ(FManager.Reads, 4);
}

// A commit leaves the pages it did not write current for its new state,
// however many commits follow and whether or not the pages are looked up
// in between (many more than the stamp history remembers).
TEST_P(CacheTest, OwnCommitsKeepTheOtherPagesCurrentWithoutReadingThem) {
  for (int32_t pageNo = 0; pageNo < 3; ++pageNo) FTable.PutPage(Read(pageNo));
  const uint32_t commits = 3 * TADLStampHistory::Capacity + 5;
  uint32_t state = CacheState;
  for (uint32_t i = 0; i < commits; ++i, ++state) {
    Commit(0, static_cast<uint8_t>(i), state, state + 1);
    if (i % 7 == 0) {
      EXPECT_EQ(ReadsFor(2, state + 1), 0) << i;
    }
  }
  EXPECT_EQ(ReadsFor(1, state), 0);
  EXPECT_EQ(StateOf(1), state);
  EXPECT_EQ(Content(FCache.FindSharedPage(1)), 2);
  EXPECT_EQ(FCache.SharedPageCount(), 3);
  // A held page turned private leaves a shared copy as current as it was.
  TADLPage* held = Read(2, state);
  FTable.UpdatePage(CacheSession, held, dbstData, state, true);
  EXPECT_EQ(StateOf(2), state);
  FTable.PutPage(held);
  FTable.CancelChanges();
  EXPECT_EQ(ReadsFor(2, state), 0);
}

// Another process's commit changed page 2 and moved the state on; a commit
// of this process afterwards must not bring the page's old stamp forward,
// whatever this process committed before and whatever state comes round
// later: the next read takes the stored page.
TEST_P(CacheTest, APageAnotherProcessChangedIsNotUsedAfterThisProcesssCommit) {
  struct Case {
    const char* Name;
    uint32_t ReadUnder;     // page 2 is cached under this state
    int OwnCommitsBefore;   // commits of this process before the other's
    uint32_t AskedAfter;    // the state of the read that follows
  };
  // The other process's commit takes the state from S to S + 1, this
  // process's next commit from S + 1 to S + 2.
  const Case cases[] = {
      {"cached before the other's commit", CacheState, 0, CacheState + 2},
      {"brought forward by an own commit first", CacheState, 2, CacheState + 4},
      {"its stamp comes round again", CacheState + 9, 0, CacheState + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FCache.ClearAllSharedPages();
    FManager.Store(2, Stamped(3));
    ASSERT_EQ(ReadsFor(2, c.ReadUnder), 1);
    uint32_t state = CacheState;
    for (int i = 0; i < c.OwnCommitsBefore; ++i, ++state) Commit(0, 0x40, state, state + 1);
    FManager.Store(2, Stamped(0x99));  // the other process's commit: S to S + 1
    Commit(1, 0x41, state + 1, state + 2);
    EXPECT_EQ(StateOf(2), 0u);
    TADLPage* page = Read(2, c.AskedAfter);
    EXPECT_EQ(Content(page), 0x99);
    FTable.PutPage(page);
    Check();
  }
  // A page wanted without its content is a fresh one too, not the stale copy.
  FTable.PutPage(Read(2));
  Commit(0, 0x42, CacheState + 1, CacheState + 2);
  TADLPage* blank = FCache.GetPage(CacheSession, 2, dbstData, CacheState, false, false, false);
  EXPECT_EQ(Content(blank), 0);
  FTable.PutPage(blank);
}

// Metadata pages follow the second state of an apply that names their kind,
// and the first state of one that does not.
TEST_P(CacheTest, MetadataPagesFollowTheSecondStateOfTheirKind) {
  constexpr uint32_t MetaData = 200;
  EXPECT_EQ(ReadsFor(1, MetaData, dbstTableMetaData), 1);
  FTable.PutPage(Read(2));
  // Recorded under the metadata state by a change of definitions.
  TADLPage* page = FCache.GetPage(CacheSession, 0, dbstTableMetaData, MetaData, true, true, false);
  FTable.PutPage(page);
  FTable.AddPage(CacheSession, dbstData, CacheState, true);  // records State
  FTable.ApplyChanges(CacheState + 1, dbstTableMetaData, MetaData + 1);
  Check();
  EXPECT_EQ(ReadsFor(1, MetaData + 1, dbstTableMetaData), 0);
  EXPECT_EQ(ReadsFor(0, MetaData + 1, dbstTableMetaData), 0);
  EXPECT_EQ(ReadsFor(2, CacheState + 1), 0);
  // An apply without a second state takes them by the first one, which
  // their stamp is not.
  Commit(2, 0x55, CacheState + 1, CacheState + 2);
  EXPECT_EQ(StateOf(1), 0u);
  EXPECT_EQ(ReadsFor(1, MetaData + 1, dbstTableMetaData), 1);
}

TEST_P(CacheTest, FailedReadLeavesNothingListed) {
  FManager.FailRead = 1;
  EXPECT_EQ(CodeOf([&] { Read(0); }), 10466);
  EXPECT_EQ(FCache.SharedPageCount(), 0);
  FTable.PutPage(Read(0));
  FManager.FailRead = 3;
  FManager.Store(0, Stamped(5));
  EXPECT_EQ(CodeOf([&] { Read(0, CacheState + 1); }), 10466);  // stale re-read fails
  EXPECT_EQ(FCache.FindSharedPage(0), nullptr);
  Check();
}

// A write that fails leaves its run and the pages after it private; the
// runs written before it are done.
TEST_P(CacheTest, WriteFailingMidApplyLeavesTheRestCancellable) {
  for (int32_t pageNo : {0, 2}) {
    TADLPage* page = ReadForUpdate(pageNo, false);
    Fill(page, 0x50 + pageNo);
    FTable.PutPage(page);
  }
  TADLPage* added = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  ASSERT_EQ(added->PageNo(), 3);
  FTable.PutPage(added);
  FManager.FailWrite = 2;
  EXPECT_EQ(CodeOf([&] { FTable.ApplyChanges(CacheState + 1, dbstNone, 0); }), 10469);
  Check();
  EXPECT_EQ(FCache.ActiveSessionID(), CacheSession);
  EXPECT_EQ(FCache.UpdatedPageCount(), 2);
  EXPECT_NE(FCache.FindSharedPage(0), nullptr);  // written before the failure
  FTable.CancelChanges();
  Check();
  EXPECT_EQ(StoredContent(0), 0x50);
  EXPECT_EQ(StoredContent(2), 3);
  EXPECT_FALSE(FManager.IsAllocated(3));
  EXPECT_EQ(FCache.SharedPageCount(), 1);
}

// Private pages go to the store in page order, a run of adjacent numbers a
// write: a number the modification removed or never had ends a run, and so
// does the longest run one write takes.
TEST_P(CacheTest, AnApplyWritesRunsOfAdjacentPages) {
  FManager.Store(1000, Stamped(9));
  for (int32_t pageNo : {0, 1, 2, 1000}) {
    TADLPage* page = ReadForUpdate(pageNo, false);
    Fill(page, static_cast<uint8_t>(0x40 + pageNo % 16));
    FTable.PutPage(page);
  }
  FTable.RemovePage(CacheSession, 1, dbstData, CacheState);
  TADLPageArray added;
  FTable.AddPages(added, TADLCache::MaxWriteRun + 4, true, CacheSession, dbstData, CacheState, true);
  ASSERT_EQ(added.GetItem(0), 3);
  const int32_t last = added.GetItem(added.Count() - 1);
  ASSERT_EQ(last, TADLCache::MaxWriteRun + 6);
  FTable.ApplyChanges(CacheState + 1, dbstNone, 0);
  Check();
  const std::vector<std::pair<int32_t, int32_t>> runs = {
      {0, 1}, {2, TADLCache::MaxWriteRun}, {TADLCache::MaxWriteRun + 2, 5}, {1000, 1}};
  EXPECT_EQ(FManager.WriteRuns, runs);
  EXPECT_EQ(StoredContent(0), 0x40);
  EXPECT_EQ(StoredContent(2), 0x42);
  EXPECT_EQ(StoredContent(1000), 0x48);
  EXPECT_FALSE(FManager.IsAllocated(1));
  for (int32_t pageNo : {2, 3, last, 1000}) EXPECT_NE(FCache.FindSharedPage(pageNo), nullptr) << pageNo;
}

// In a file the pages written before the failure (and the one that failed)
// get their stored content back, and readers read them again from there.
TEST_P(CacheTest, WriteFailingMidApplyPutsTheStoredPagesBackInAFile) {
  FManager.SetDisk(true);
  TADLPage* copied = ReadForUpdate(0, true);
  Fill(copied, 0x60);
  FTable.PutPage(copied);
  for (int32_t pageNo = 1; pageNo < 3; ++pageNo) {
    TADLPage* page = ReadForUpdate(pageNo, false);
    Fill(page, 0x60 + pageNo);
    FTable.PutPage(page);
  }
  FManager.FailWrite = 3;
  EXPECT_EQ(CodeOf([&] { FTable.ApplyChanges(CacheState + 1, dbstNone, 0); }), 10469);
  Check();
  EXPECT_TRUE(FCache.PutBack());
  for (int32_t pageNo = 0; pageNo < 3; ++pageNo) EXPECT_EQ(StoredContent(pageNo), pageNo + 1) << pageNo;
  EXPECT_EQ(FCache.FindSharedPage(0), nullptr);
  FTable.CancelChanges();
  EXPECT_FALSE(FCache.PutBack());
  TADLPage* page = Read(1);
  EXPECT_EQ(Content(page), 2);
  FTable.PutPage(page);
}

// The stored images of every page an apply writes reach the store in one
// call, before the first page is written; a failure ends what they cover
// with an empty call, then puts back only the pages whose run was written
// (or began to be), the others still hold what the store holds.
TEST_P(CacheTest, AnApplyNotesAllStoredImagesBeforeItsFirstWrite) {
  FManager.SetDisk(true);
  FManager.Store(10, Stamped(11));
  for (int32_t pageNo : {0, 1, 10}) {
    TADLPage* page = ReadForUpdate(pageNo, false);
    Fill(page, static_cast<uint8_t>(0x70 + pageNo));
    FTable.PutPage(page);
  }
  FManager.FailWrite = 3;
  EXPECT_EQ(CodeOf([&] { FTable.ApplyChanges(CacheState + 1, dbstNone, 0); }), 10469);
  Check();
  EXPECT_EQ(FManager.NotedImages, (std::vector<std::vector<int32_t>>{{0, 1, 10}, {}}));
  EXPECT_EQ(FManager.WritesBeforeNote, (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(FCache.PutBack());
  // Pages 0 and 1 (one run) were written, then taken back; 10 failed and
  // was put back as well.
  EXPECT_EQ(FManager.WriteOrder, (std::vector<int32_t>{0, 1, 10, 1, 0}));
  for (int32_t pageNo : {0, 1, 10}) EXPECT_EQ(StoredContent(pageNo), pageNo + 1) << pageNo;
  FTable.CancelChanges();
  Check();
  FManager.FailWrite = 0;
  FManager.NotedImages.clear();
  Commit(1, 0x31, CacheState, CacheState + 1);
  EXPECT_EQ(FManager.NotedImages, (std::vector<std::vector<int32_t>>{{1}}));
  EXPECT_EQ(StoredContent(1), 0x31);
}

// A page made private leaves its entry in the shared list vacant; the apply
// lists it there again, a cancel leaves it to the next read, and eviction
// takes vacant entries out.
TEST_P(CacheTest, APrivatePageLeavesItsSharedEntryVacantUntilItsApply) {
  constexpr int32_t Pages = 40;
  for (int32_t pageNo = 3; pageNo < Pages; ++pageNo) FManager.Store(pageNo, Stamped(static_cast<uint8_t>(pageNo)));
  for (int32_t pageNo = 0; pageNo < Pages; ++pageNo) FTable.PutPage(Read(pageNo));
  EXPECT_EQ(FCache.SharedPageCount(), Pages);
  TADLPage* changed = ReadForUpdate(20, false);
  TADLPage* cancelled = ReadForUpdate(21, false);
  Check();
  EXPECT_EQ(FCache.SharedPageCount(), Pages - 2);
  EXPECT_EQ(FCache.FindSharedPage(20), nullptr);
  Fill(changed, 0x55);
  FTable.PutPage(changed);
  FTable.PutPage(cancelled);
  FTable.CancelChanges();
  Check();
  EXPECT_EQ(FCache.FindSharedPage(21), nullptr);
  TADLPage* again = ReadForUpdate(20, false);
  Fill(again, 0x56);
  FTable.PutPage(again);
  FTable.ApplyChanges(CacheState + 1, dbstNone, 0);
  Check();
  EXPECT_EQ(FCache.SharedPageCount(), Pages - 1);
  ASSERT_NE(FCache.FindSharedPage(20), nullptr);
  EXPECT_EQ(Content(FCache.FindSharedPage(20)), 0x56);
  EXPECT_EQ(ReadsFor(21, CacheState + 1), 1);
  EXPECT_EQ(ReadsFor(19, CacheState + 1), 0);
  EXPECT_EQ(FCache.SharedPageCount(), Pages);
  // Many applies of one page, more than the stamp history remembers: its
  // entry is taken and filled in place each time.
  for (uint32_t state = CacheState + 1; state < CacheState + 2 * TADLStampHistory::Capacity; ++state)
    Commit(5, static_cast<uint8_t>(state), state, state + 1);
  EXPECT_EQ(FCache.SharedPageCount(), Pages);
  EXPECT_EQ(ReadsFor(30, CacheState + 2 * TADLStampHistory::Capacity), 0);
  FCache.ClearSharedCache(rtl::GetCoarseTickCount(), CacheReleaseMemoryLimit);
  Check();
  EXPECT_EQ(FCache.SharedPageCount(), 0);
}

// A current page that becomes private keeps a copy of its stored content:
// the apply reads nothing to put it back. A page taken without reading it
// has its stored content read at the apply.
TEST_P(CacheTest, PagesReadBeforeTheyArePrivateNeedNoReadToBePutBack) {
  FManager.SetDisk(true);
  TADLPage* taken = ReadForUpdate(0, false);
  Fill(taken, 0x70);
  FTable.PutPage(taken);
  TADLPage* turned = Read(1);
  FTable.UpdatePage(CacheSession, turned, dbstData, CacheState, false);
  Fill(turned, 0x71);
  FTable.PutPage(turned);
  TADLPage* unread = FCache.GetPage(CacheSession, 2, dbstData, CacheState, false, true, false);
  Fill(unread, 0x72);
  FTable.PutPage(unread);
  const int reads = FManager.Reads;
  FManager.FailWrite = 3;
  EXPECT_EQ(CodeOf([&] { FTable.ApplyChanges(CacheState + 1, dbstNone, 0); }), 10469);
  EXPECT_EQ(FManager.Reads, reads + 1);
  EXPECT_TRUE(FCache.PutBack());
  for (int32_t pageNo = 0; pageNo < 3; ++pageNo) EXPECT_EQ(StoredContent(pageNo), pageNo + 1) << pageNo;
  FTable.CancelChanges();
  Check();
}

// A file's store that refuses to take numbers back leaves them in use with
// no owner: the cache keeps them and returns them with its next return, be
// it at a commit or a rollback, and when it closes.
TEST_P(CacheTest, NumbersTheStoreRefusedGoBackLater) {
  FManager.SetDisk(true);
  const auto refuseOnce = [&](const auto& endChange) {
    FManager.FailRelease = FManager.Releases + 1;
    endChange();
    Check();
    EXPECT_EQ(FCache.ActiveSessionID(), -1);
  };
  FTable.RemovePage(CacheSession, 1, dbstData, CacheState);
  refuseOnce([&] { FTable.ApplyChanges(CacheState + 1, dbstNone, 0); });
  EXPECT_TRUE(FManager.IsAllocated(1));
  ASSERT_EQ(FCache.KeptPages().Count(), 1);
  // The next change that returns nothing of its own still returns them.
  TADLPage* page = ReadForUpdate(0, false);
  FTable.PutPage(page);
  FTable.ApplyChanges(CacheState + 2, dbstNone, 0);
  Check();
  EXPECT_FALSE(FManager.IsAllocated(1));
  EXPECT_EQ(FCache.KeptPages().Count(), 0);

  // A rollback's added number, refused, then a close.
  TADLPage* added = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  const int32_t addedNo = added->PageNo();
  FTable.PutPage(added);
  refuseOnce([&] { FTable.CancelChanges(); });
  EXPECT_TRUE(FManager.IsAllocated(addedNo));
  {
    TADLTablePageAccess other(&FManager);
    TADLPage* removed = other.GetPage(CacheSession, 2, dbstData, CacheState, true, true, false);
    other.PutPage(removed);
    other.RemovePage(CacheSession, 2, dbstData, CacheState);
    FManager.FailRelease = FManager.Releases + 1;
    other.ApplyChanges(CacheState + 3, dbstNone, 0);
    EXPECT_TRUE(FManager.IsAllocated(2));
  }
  EXPECT_FALSE(FManager.IsAllocated(2));
  FTable.RemovePage(CacheSession, 0, dbstData, CacheState);
  FTable.ApplyChanges(CacheState + 4, dbstNone, 0);
  EXPECT_FALSE(FManager.IsAllocated(addedNo));
  EXPECT_FALSE(FManager.IsAllocated(0));
}

TEST(CacheEvictionTest, CanFreePage) {
  TFakePageManager manager;
  TADLPage page(&manager, nullptr);
  struct Case {
    int32_t UseCount;
    uint32_t LastAccess;
    uint32_t Now;
    int64_t Memory;
    bool CanFree;
  };
  const Case cases[] = {
      {0, 1000, 1000 + CacheIdleTime, 0, false},
      {0, 1000, 1001 + CacheIdleTime, 0, true},
      {0, 0xFFFFFF00u, CacheIdleTime + 0x100u, 0, true},  // across the wrap
      {0, 0xFFFFFF00u, CacheIdleTime - 0x200u, 0, false},
      {0, 1000, 1000, CacheReleaseMemoryLimit, true},
      {0, 1000, 1000, CacheReleaseMemoryLimit - 1, false},
      {1, 1000, 1001 + CacheIdleTime, CacheReleaseMemoryLimit, false},
  };
  for (const Case& c : cases) {
    page.SetUseCount(c.UseCount);
    page.SetLastAccessTime(c.LastAccess);
    EXPECT_EQ(TADLCache::CanFreePage(page, c.Now, c.Memory), c.CanFree) << c.LastAccess << " " << c.Now;
  }
}

TEST_P(CacheTest, ClearSharedCacheFreesOnlyEvictablePages) {
  TADLPage* held = Read(0);
  FTable.PutPage(Read(1));
  FTable.PutPage(Read(2));
  FCache.FindSharedPage(1)->SetLastAccessTime(5000);
  FCache.FindSharedPage(2)->SetLastAccessTime(0);
  uint32_t now = CacheIdleTime + 1000;
  FCache.ClearSharedCache(now, 0);
  Check();
  EXPECT_EQ(FCache.SharedPageCount(), 2);  // 2 was idle long enough
  EXPECT_EQ(FCache.FindSharedPage(2), nullptr);
  FCache.ClearSharedCache(now, CacheReleaseMemoryLimit);
  EXPECT_EQ(FCache.SharedPageCount(), 1);  // the held page stays
  EXPECT_EQ(FCache.FindSharedPage(0), held);
  FTable.PutPage(held);
  FCache.ClearAllSharedPages();
  EXPECT_EQ(FCache.SharedPageCount(), 0);
}

// Idle time counts from a shared page's last PutPage, and for a page the
// session changed, from the commit that made it shared again.
TEST_P(CacheTest, PagesStayCachedUntilIdleSinceTheirLastUseOrCommit) {
  std::atomic<uint32_t> now{1000};
  rtl::SetTickSource([&] { return now.load(); });
  TADLPage* changed = ReadForUpdate(1, false);
  TADLPage* read = Read(0);
  now = 2000;
  FTable.PutPage(read);
  now = 3000;
  FTable.PutPage(changed);
  now = 4000;
  FTable.ApplyChanges(CacheState + 1, dbstNone, 0);
  const auto cachedAt = [&](uint32_t time) {
    FCache.ClearSharedCache(time, 0);
    return std::vector<bool>{FCache.FindSharedPage(0) != nullptr, FCache.FindSharedPage(1) != nullptr};
  };
  EXPECT_EQ(cachedAt(2000 + CacheIdleTime), (std::vector<bool>{true, true}));
  EXPECT_EQ(cachedAt(2001 + CacheIdleTime), (std::vector<bool>{false, true}));
  EXPECT_EQ(cachedAt(4000 + CacheIdleTime), (std::vector<bool>{false, true}));
  EXPECT_EQ(cachedAt(4001 + CacheIdleTime), (std::vector<bool>{false, false}));
  rtl::SetTickSource(nullptr);
}

TEST_P(CacheTest, ImportAndExportMoveTheTablesPages) {
  TADLDatabaseCache& database = *FManager.Cache();
  EXPECT_EQ(CodeOf([&] { FCache.ImportPagesFromParent(); }), 11865);
  // Tables 7 and 8 read their pages and hand them over as their caches go.
  for (const auto& [tableID, pageNos] : {std::pair{7, std::vector{0, 2}}, std::pair{8, std::vector{1}}}) {
    TADLTablePageAccess other(&FManager);
    other.Cache()->SetTableID(tableID);
    for (const int32_t pageNo : pageNos)
      other.PutPage(other.GetPage(CacheSession, pageNo, dbstData, CacheState, true, false, false));
  }
  Check();
  EXPECT_EQ(database.FindParkedPage(7, 2)->TableID(), 7);
  EXPECT_EQ(database.SharedPageCount(), 0);
  EXPECT_EQ(database.ParkedPageCount(), 3);
  FCache.SetTableID(7);
  // A page this cache read itself is merged with the parked ones and stays;
  // the parked copy of its number goes.
  FTable.PutPage(FTable.GetPage(CacheSession, 2, dbstData, CacheState, true, false, false));
  TADLPage* own = FCache.FindSharedPage(2);
  FCache.ImportPagesFromParent();
  Check();
  EXPECT_TRUE(FCache.AddedToParentCache());
  EXPECT_EQ(database.ChildCount(), 1);
  EXPECT_EQ(FCache.SharedPageCount(), 2);
  EXPECT_EQ(FCache.FindSharedPage(2), own);
  EXPECT_NE(FCache.FindSharedPage(0), nullptr);
  EXPECT_EQ(database.ParkedPageCount(), 1);
  // Pages this cache makes carry the table's id.
  TADLPage* added = FTable.AddPage(CacheSession, dbstData, CacheState, false);
  EXPECT_EQ(added->TableID(), 7);
  FTable.PutPage(added);
  // The database cache and table 8 hold copies of page 1, which this table
  // writes: the number changed hands, and their copies go with the apply.
  FManager.PutPage(FManager.GetPage(CacheSession, 1, dbstData, CacheState, true, false, false));
  EXPECT_NE(database.FindSharedPage(1), nullptr);
  FTable.PutPage(FTable.GetPage(CacheSession, 1, dbstData, CacheState, true, true, false));
  FTable.ApplyChanges(CacheState, dbstNone, 0);
  Check();
  EXPECT_EQ(database.FindSharedPage(1), nullptr);
  EXPECT_EQ(database.FindParkedPage(8, 1), nullptr);
  TADLPage* newer = FCache.FindSharedPage(0);
  FCache.ExportPagesToParent();
  Check();
  EXPECT_FALSE(FCache.AddedToParentCache());
  EXPECT_EQ(database.ChildCount(), 0);
  EXPECT_EQ(FCache.SharedPageCount(), 0);
  EXPECT_EQ(database.ParkedPageCount(), 4);
  EXPECT_EQ(database.FindParkedPage(7, 0), newer);
}

// A read batch hands its kept page out again only for the same session,
// kind and state, and gives every hold back when it ends.
TEST_P(CacheTest, AReadBatchKeepsItsPagesHeldUntilItEnds) {
  FTable.BeginReadBatch();
  TADLPage* first = FTable.GetPage(CacheSession, 1, dbstData, CacheState, true, false, false);
  TADLPage* again = FTable.GetPage(CacheSession, 1, dbstData, CacheState, true, false, false);
  EXPECT_EQ(again, first);
  // Held once in the cache by the batch, however often it lends the page.
  EXPECT_EQ(first->UseCount(), 1);
  FTable.PutPage(again);
  // Another state is no longer the kept page: the cache reads it anew.
  TADLPage* restamped = FTable.GetPage(CacheSession, 1, dbstData, CacheState + 1, true, false, false);
  EXPECT_EQ(FManager.Reads, 2);
  EXPECT_EQ(Content(restamped), 2);
  FTable.PutPage(restamped);
  FTable.PutPage(first);
  FTable.EndReadBatch();
  EXPECT_EQ(restamped->UseCount(), 0);
  // Without a batch nothing stays held.
  TADLPage* later = Read(0);
  FTable.PutPage(later);
  EXPECT_EQ(later->UseCount(), 0);
  Check();
}

// Holders of a kept page may give it back in any order, also after the
// batch ended: every hold is paid back exactly once, and the page stays
// held until the last one goes.
TEST_P(CacheTest, AReadBatchsLoansOutliveItAsCacheHolds) {
  FTable.BeginReadBatch();
  TADLPage* page = FTable.GetPage(CacheSession, 1, dbstData, CacheState, true, false, false);
  TADLPage* again = FTable.GetPage(CacheSession, 1, dbstData, CacheState, true, false, false);
  TADLPage* third = FTable.GetPage(CacheSession, 1, dbstData, CacheState, true, false, false);
  FTable.PutPage(again);
  FTable.EndReadBatch();
  EXPECT_EQ(page->UseCount(), 2);
  FTable.PutPage(page);
  EXPECT_EQ(third->UseCount(), 1);
  FTable.PutPage(third);
  EXPECT_EQ(third->UseCount(), 0);

  // With every kept page lent out, a further one is handed out with a cache
  // hold of its own, given back at once.
  FTable.BeginReadBatch();
  std::vector<TADLPage*> lent;
  for (uint32_t i = 0; i < 8; ++i) lent.push_back(FTable.GetPage(CacheSession, 1, dbstData, CacheState + i, true, false, false));
  EXPECT_EQ(lent.back()->UseCount(), 1);
  FTable.PutPage(lent.back());
  EXPECT_EQ(lent.back()->UseCount(), 0);
  lent.pop_back();
  for (TADLPage* held : lent) FTable.PutPage(held);
  FTable.EndReadBatch();
  Check();
}

// The batch keeps the page asked for again and again (a page map, an index
// leaf) while more pages than it has room for come and go once each.
TEST_P(CacheTest, AReadBatchKeepsItsMostRecentlyUsedPage) {
  FTable.BeginReadBatch();
  TADLPage* hot = FTable.GetPage(CacheSession, 0, dbstData, CacheState, true, false, false);
  FTable.PutPage(hot);
  for (uint32_t i = 1; i <= 8; ++i) {
    // Each state makes another entry: the cache reads the page anew.
    FTable.PutPage(FTable.GetPage(CacheSession, 1 + static_cast<int32_t>(i % 2), dbstData, CacheState + i, true, false, false));
    TADLPage* again = FTable.GetPage(CacheSession, 0, dbstData, CacheState, true, false, false);
    EXPECT_EQ(again, hot);
    FTable.PutPage(again);
  }
  EXPECT_EQ(hot->UseCount(), 1);
  FTable.EndReadBatch();
  EXPECT_EQ(hot->UseCount(), 0);
  Check();
}

TEST(TablePageAccessTest, WithoutPageManagerThereIsNoCache) {
  TADLTablePageAccess access(nullptr);
  EXPECT_EQ(access.Cache(), nullptr);
  EXPECT_EQ(CodeOf([&] { access.GetPage(1, 0, dbstData, 0, true, false, false); }), 11867);
}

}  // namespace
}  // namespace adl
