// Pages handed between table caches and the database cache as tables open,
// change, commit, roll back and close, as a table's cache is made anew for
// its next open, and as the database cache changes its own pages: a seeded
// random run over three tables checks, after every step, each page's
// content in the store and in every cache that lists it, where it is
// listed, and the caches' invariants, against a model of the committed and
// the pending content.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/system/constants.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/table/cache/cache.h"
#include "engine/table/cache/stamp_history.h"
#include "engine/table/data/table_page_access.h"
#include "support/fake_page_manager.h"

namespace adl {
namespace {

using test::TFakePageManager;

constexpr int32_t PageSize = 256;
constexpr int32_t TableCount = 3;
constexpr int32_t PagesPerTable = 6;
// The numbers below the tables' pages are the database's own.
constexpr int32_t DatabasePages = 4;
constexpr int32_t PageCount = DatabasePages + TableCount * PagesPerTable;
constexpr int32_t Reader = 1;
constexpr int32_t Writer = 2;

struct TModelTable {
  std::unique_ptr<TADLTablePageAccess> Access;
  int32_t TableID = 0;
  bool Open = false;
  uint32_t State = 10;
  std::map<int32_t, uint8_t> Pending;  // the running transaction's changes
};

class CacheHandOverTest : public ::testing::TestWithParam<uint32_t> {
protected:
  CacheHandOverTest() : FManager(PageSize, 0) {
    for (int32_t pageNo = 0; pageNo < PageCount; ++pageNo) {
      FCommitted[pageNo] = static_cast<uint8_t>(pageNo + 1);
      FManager.Store(pageNo, std::vector<uint8_t>(PageSize, FCommitted[pageNo]));
    }
    for (int32_t t = 0; t < TableCount; ++t) {
      FTables[t].Access = std::make_unique<TADLTablePageAccess>(&FManager);
      FTables[t].TableID = t + 1;
      FTables[t].Access->Cache()->SetTableID(t + 1);
    }
  }
  ~CacheHandOverTest() override {
    for (TModelTable& table : FTables) table.Access.reset();
    Database().CheckInvariants();
  }

  TADLDatabaseCache& Database() { return *FManager.Cache(); }
  static int32_t FirstPage(int32_t t) { return DatabasePages + t * PagesPerTable; }
  static uint8_t Content(const TADLPage* page) { return page->PageBuffer()[PageSize - 1]; }

  // The content a session reads of a table's page: the writer its own
  // changes, everyone else the committed page.
  uint8_t Read(TModelTable& table, int32_t pageNo, int32_t session) {
    TADLPage* page = table.Access->GetPage(session, pageNo, dbstData, table.State, true, false, false);
    const uint8_t content = Content(page);
    table.Access->PutPage(page);
    return content;
  }

  void Open(TModelTable& table) {
    // What the database cache holds of the table moves over whole, and is
    // read again from no store.
    std::vector<TADLPage*> parked;
    for (int32_t pageNo = FirstPage(table.TableID - 1); pageNo < FirstPage(table.TableID); ++pageNo)
      if (TADLPage* page = Database().FindParkedPage(table.TableID, pageNo)) parked.push_back(page);
    table.Access->Cache()->ImportPagesFromParent();
    table.Open = true;
    const int reads = FManager.Reads;
    for (const TADLPage* page : parked) {
      const int32_t pageNo = page->PageNo();
      EXPECT_EQ(Database().FindParkedPage(table.TableID, pageNo), nullptr);
      EXPECT_EQ(table.Access->Cache()->FindSharedPage(pageNo), page);
      EXPECT_EQ(Read(table, pageNo, Reader), FCommitted[pageNo]);
    }
    EXPECT_EQ(FManager.Reads, reads);
  }

  void Close(TModelTable& table) {
    std::vector<TADLPage*> listed;
    for (int32_t pageNo = FirstPage(table.TableID - 1); pageNo < FirstPage(table.TableID); ++pageNo)
      if (TADLPage* page = table.Access->Cache()->FindSharedPage(pageNo)) listed.push_back(page);
    table.Access->Cache()->ExportPagesToParent();
    table.Open = false;
    EXPECT_EQ(table.Access->Cache()->SharedPageCount(), 0);
    for (TADLPage* page : listed) EXPECT_EQ(Database().FindParkedPage(table.TableID, page->PageNo()), page);
  }

  // A closed table's data goes and comes back with a cache of its own: the
  // old cache parks its pages as it goes, the new one takes them at its open.
  void Renew(TModelTable& table) {
    const int32_t parked = Database().ParkedPageCount();
    table.Access = std::make_unique<TADLTablePageAccess>(&FManager);
    table.Access->Cache()->SetTableID(table.TableID);
    EXPECT_EQ(Database().ParkedPageCount(), parked);
  }

  // The database cache changes one of its own pages and applies it.
  void ChangeDatabasePage(int32_t pageNo, uint8_t value) {
    TADLPage* page = FManager.GetPage(Writer, pageNo, dbstData, FDatabaseState, true, true, false);
    std::fill(page->PageData().begin(), page->PageData().begin() + page->PageDataSize(), value);
    FManager.PutPage(page);
    FManager.ApplyChanges(++FDatabaseState, dbstNone, 0);
    FCommitted[pageNo] = value;
  }

  void Change(TModelTable& table, int32_t pageNo, uint8_t value, bool makeCopy) {
    TADLPage* page = table.Access->GetPage(Writer, pageNo, dbstData, table.State, true, true, makeCopy);
    std::fill(page->PageData().begin(), page->PageData().begin() + page->PageDataSize(), value);
    table.Access->PutPage(page);
    table.Pending[pageNo] = value;
  }

  void Commit(TModelTable& table) {
    table.Access->ApplyChanges(++table.State, dbstNone, 0);
    for (const auto& [pageNo, value] : table.Pending) FCommitted[pageNo] = value;
    table.Pending.clear();
  }

  void Rollback(TModelTable& table) {
    table.Access->CancelChanges();
    table.Pending.clear();
  }

  // Every page against the model, and where it is listed against who owns it.
  void CheckAll() {
    Database().CheckInvariants();
    for (TModelTable& table : FTables) table.Access->Cache()->CheckInvariants();
    for (int32_t pageNo = 0; pageNo < PageCount; ++pageNo) {
      SCOPED_TRACE(pageNo);
      EXPECT_EQ(FManager.Stored(pageNo).at(PageSize - 1), FCommitted[pageNo]);
      const TADLPage* listed = Database().FindSharedPage(pageNo);
      if (pageNo < DatabasePages) {
        if (listed != nullptr) {
          EXPECT_EQ(listed->TableID(), -1);
          EXPECT_EQ(Content(listed), FCommitted[pageNo]);
        }
        continue;
      }
      // The database cache lists no table's page as its own.
      EXPECT_EQ(listed, nullptr);
      TModelTable& table = FTables[(pageNo - DatabasePages) / PagesPerTable];
      TADLTableCache& cache = *table.Access->Cache();
      for (const TModelTable& other : FTables) {
        if (&other != &table) {
          EXPECT_EQ(Database().FindParkedPage(other.TableID, pageNo), nullptr);
        }
      }
      if (const TADLPage* parked = Database().FindParkedPage(table.TableID, pageNo)) {
        // Only a closed table leaves pages with the database cache.
        EXPECT_FALSE(table.Open);
        EXPECT_EQ(parked->TableID(), table.TableID);
        EXPECT_EQ(Content(parked), FCommitted[pageNo]);
      }
      if (!table.Open) {
        EXPECT_EQ(cache.SharedPageCount(), 0);
        continue;
      }
      if (const TADLPage* shared = cache.FindSharedPage(pageNo)) {
        EXPECT_EQ(shared->TableID(), table.TableID);
        EXPECT_EQ(Content(shared), FCommitted[pageNo]);
      }
      EXPECT_EQ(Read(table, pageNo, Reader), FCommitted[pageNo]);
      const auto pending = table.Pending.find(pageNo);
      if (!table.Pending.empty()) {
        EXPECT_EQ(Read(table, pageNo, Writer), pending != table.Pending.end() ? pending->second : FCommitted[pageNo]);
      }
    }
  }

  TFakePageManager FManager;
  std::array<TModelTable, TableCount> FTables;
  std::array<uint8_t, PageCount> FCommitted{};
  uint32_t FDatabaseState = 1;
};

INSTANTIATE_TEST_SUITE_P(Seeds, CacheHandOverTest, ::testing::Values(1u, 2u, 3u));

TEST_P(CacheHandOverTest, EveryPageMatchesTheModelThroughOpensCommitsRollbacksAndCloses) {
  std::mt19937 random(GetParam());
  const auto below = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  for (int step = 0; step < 400; ++step) {
    TModelTable& table = FTables[below(TableCount)];
    const int32_t pageNo = FirstPage(table.TableID - 1) + below(PagesPerTable);
    SCOPED_TRACE(testing::Message() << "step " << step << " table " << table.TableID << " page " << pageNo);
    switch (below(8)) {
      case 0:
        if (!table.Open) Open(table);
        break;
      case 1:
        // A table is handed back only between its transactions.
        if (table.Open && table.Pending.empty()) Close(table);
        break;
      case 2:
      case 3:
        if (table.Open) Change(table, pageNo, static_cast<uint8_t>(100 + step % 150), below(2) == 0);
        break;
      case 4:
        if (table.Open && !table.Pending.empty()) Commit(table);
        break;
      case 5:
        if (table.Open && !table.Pending.empty()) Rollback(table);
        break;
      case 6: {
        // The database cache reads and changes its own pages between the
        // tables' steps; a closed table's data may go meanwhile.
        const int32_t databasePage = below(DatabasePages);
        if (below(3) == 0) {
          ChangeDatabasePage(databasePage, static_cast<uint8_t>(50 + step % 50));
        } else {
          TADLPage* page = FManager.GetPage(Reader, databasePage, dbstData, FDatabaseState, true, false, false);
          FManager.PutPage(page);
        }
        if (!table.Open && below(2) == 0) Renew(table);
        break;
      }
      default:
        // The cache-manager thread's sweep at the memory limit frees every
        // unheld page, parked ones included.
        if (below(4) == 0) Database().ClearSharedCache(GetCurrentTicks(), CacheReleaseMemoryLimit);
        break;
    }
    CheckAll();
    if (HasFailure()) return;
  }
}

// Every table's pages cached, and one table's pages all written once; then
// that table commits and rolls back changes of two of its pages many times
// more than the stamp history remembers, closing and opening now and then:
// every step matches the model, and no page is read again, neither the
// other tables' nor the ones written only at the start.
TEST_P(CacheHandOverTest, CommitsOfOneTableLeaveEveryOtherCachedPageCurrent) {
  std::mt19937 random(GetParam());
  const auto below = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  for (TModelTable& table : FTables) Open(table);
  CheckAll();
  const int reads = FManager.Reads;
  TModelTable& table = FTables[below(TableCount)];
  // Not the table's first commit, whose pages its history resolves anyway.
  Change(table, FirstPage(table.TableID - 1), 98, true);
  Commit(table);
  for (int32_t pageNo = FirstPage(table.TableID - 1); pageNo < FirstPage(table.TableID); ++pageNo)
    Change(table, pageNo, 99, true);
  Commit(table);
  const int steps = 3 * static_cast<int>(TADLStampHistory::Capacity);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    Change(table, FirstPage(table.TableID - 1) + below(2), static_cast<uint8_t>(100 + step % 150), true);
    if (below(4) == 0)
      Rollback(table);
    else
      Commit(table);
    if (below(50) == 0) {
      Close(table);
      Open(table);
    }
    if (step % 16 == 0 || step + 1 == steps) CheckAll();
    if (HasFailure()) return;
  }
  EXPECT_EQ(FManager.Reads, reads);
}

}  // namespace
}  // namespace adl
