// The pages a process keeps cached across commits: its own commits leave the
// pages they did not write in use without reading them again, and a page
// another process changed in between is read again, however many commits of
// this process brought its old copy forward before. Another process's
// commit costs only the pages it changed when the file's board names them,
// and every page when it does not. An own commit that writes no page costs
// none.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/cursor/local_cursor.h"
#include "engine/table/cache/cache.h"
#include "engine/table/cache/file_board.h"
#include "engine/table/data/table_data.h"
#include "support/helper_process.h"
#include "support/temp_dir.h"
#include "support/workload_tables.h"

namespace adl {
namespace {

using namespace test::workload;

// Enough records that the first and the last lie on different row pages.
constexpr int32_t ProcessRecordCount = 400;

class CachedPagesProcessesTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateDatabase(Name);
    Mine = Session(Name, false);
    Mine->SetConnected(true);
    Items = std::make_unique<TOpenTable>(*Mine, u"Items");
    AddRecords(1, ProcessRecordCount);
  }
  void AddRecords(int32_t first, int32_t last) {
    for (int32_t key = first; key <= last; ++key) {
      Items->NewRecord();
      Items->SetInt(ifId, key);
      Items->SetInt(ifOwner, 0);
      Items->SetInt(ifVal, key);
      Items->SetText(ifName, "name " + std::to_string(key));
      ASSERT_EQ(Items->Post(true), 0);
    }
  }
  void TearDown() override {
    Items.reset();
    Mine->SetConnected(false);
  }

  void Update(int32_t key, int32_t value) {
    ASSERT_TRUE(Items->MoveTo(key));
    Items->Edit();
    Items->SetInt(ifVal, value);
    ASSERT_EQ(Items->Post(false), 0) << rtl::WideToUtf8(Items->Cursor().ErrorMessage());
    CheckCaches();
  }
  int32_t ValueOf(int32_t key) {
    EXPECT_TRUE(Items->MoveTo(key));
    CheckCaches();
    return Items->Int(ifVal);
  }
  void CheckCaches() {
    TADLCache* cache = TableData().Cache();
    cache->CheckInvariants();
    cache->ParentCache()->CheckInvariants();
  }
  TADLTableData& TableData() { return *dynamic_cast<TADLLocalCursor&>(Items->Cursor()).TableData(); }
  // The cached pages current for the table's state as this process knows it.
  std::set<int32_t> CurrentPages() {
    std::set<int32_t> pages;
    const uint32_t now = TableData().TableState().TableState;
    for (int32_t pageNo = 0; pageNo < 4096; ++pageNo) {
      uint32_t state = 0;
      if (TableData().Cache()->SharedPageState(pageNo, state) && state == now) pages.insert(pageNo);
    }
    return pages;
  }
  // How many of pages are still current after another process's update of
  // record 1 and one read of record RecordCount here, which reads a few
  // pages itself.
  // The pages this process holds current after reading many records (enough
  // that the few a read needs do not hide the rest); then a helper process,
  // left open in helper, updates record 1.
  std::set<int32_t> CacheManyPagesThenUpdateFromAnotherProcess(std::unique_ptr<test::THelperProcess>& helper) {
    AddRecords(ProcessRecordCount + 1, 6 * ProcessRecordCount);
    helper = std::make_unique<test::THelperProcess>(std::vector<std::string>{rtl::WideToUtf8(Name), "items"});
    EXPECT_EQ(helper->Receive(), "open");
    EXPECT_EQ(ReadItems(*Mine).size(), static_cast<std::size_t>(6 * ProcessRecordCount));
    std::set<int32_t> cached = CurrentPages();
    EXPECT_GT(cached.size(), 30u);
    EXPECT_EQ(helper->Ask("u 1 -100"), "updated");
    return cached;
  }
  std::size_t KeptAfterAnotherProcesssUpdate(const std::set<int32_t>& pages) {
    EXPECT_EQ(ValueOf(ProcessRecordCount), ProcessRecordCount);
    std::size_t kept = 0;
    for (int32_t pageNo : CurrentPages()) kept += pages.count(pageNo);
    // The page another process changed is never used.
    EXPECT_EQ(ValueOf(1), -100);
    return kept;
  }

  TempDir Dir;
  std::u16string Name = Dir.File("cached.adb");
  std::unique_ptr<TADLLocalSession> Mine;
  std::unique_ptr<TOpenTable> Items;
};

TEST_F(CachedPagesProcessesTest, AnotherProcesssChangeBetweenOwnCommitsIsReadAgain) {
  test::THelperProcess helper({rtl::WideToUtf8(Name), "items"});
  ASSERT_EQ(helper.Receive(), "open");
  // Every page cached, then brought forward by two commits of this process.
  EXPECT_EQ(ReadItems(*Mine).size(), static_cast<std::size_t>(ProcessRecordCount));
  EXPECT_EQ(ValueOf(1), 1);
  Update(ProcessRecordCount, -1);
  Update(ProcessRecordCount - 1, -2);
  EXPECT_EQ(ValueOf(1), 1);

  EXPECT_EQ(helper.Ask("u 1 -100"), "updated");
  Update(ProcessRecordCount, -3);
  EXPECT_EQ(ValueOf(1), -100);

  // And once more after a run of own commits longer than the cache's stamp
  // history remembers.
  for (int32_t i = 0; i < static_cast<int32_t>(TADLStampHistory::Capacity) + 6; ++i) Update(ProcessRecordCount - 2, i);
  EXPECT_EQ(helper.Ask("u 2 -200"), "updated");
  Update(ProcessRecordCount - 2, -4);
  EXPECT_EQ(ValueOf(2), -200);
  const std::map<int32_t, int32_t> values = ReadItems(*Mine);
  EXPECT_EQ(values.at(1), -100);
  EXPECT_EQ(values.at(ProcessRecordCount), -3);
}

TEST_F(CachedPagesProcessesTest, AnotherProcesssCommitCostsThePagesItChangedOnly) {
  std::unique_ptr<test::THelperProcess> helper;
  const std::set<int32_t> cached = CacheManyPagesThenUpdateFromAnotherProcess(helper);
  // The update changed its row page and what leads to it at most.
  EXPECT_GE(KeptAfterAnotherProcesssUpdate(cached), cached.size() - 4);
}

// An update that leaves its record as it was writes no page, yet moves the
// state on: the cached pages stay current for it, and a change another
// process made before it, which the board cannot vouch for, is still read.
TEST_F(CachedPagesProcessesTest, AnUpdateThatChangesNothingKeepsThePagesCurrent) {
  std::unique_ptr<test::THelperProcess> helper;
  const std::set<int32_t> cached = CacheManyPagesThenUpdateFromAnotherProcess(helper);
  EXPECT_GE(KeptAfterAnotherProcesssUpdate(cached), cached.size() - 4);
  const std::set<int32_t> current = CurrentPages();
  const uint32_t before = TableData().TableState().TableState;
  Update(ProcessRecordCount, ProcessRecordCount);
  EXPECT_NE(TableData().TableState().TableState, before);
  EXPECT_EQ(CurrentPages(), current);

  std::unique_ptr<TADLFileBoard> board = TADLFileBoard::Open(Name);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(helper->Ask("u 2 -200"), "updated");
  for (uint32_t slot = 0; slot < TADLFileBoard::RingSize; ++slot)
    std::atomic_ref<uint32_t>(board->SlotWords(TableData().TableID(), slot)[0]).fetch_or(1);
  Update(ProcessRecordCount, ProcessRecordCount);
  EXPECT_EQ(ValueOf(2), -200);
  EXPECT_EQ(ReadItems(*Mine).at(2), -200);
}

TEST_F(CachedPagesProcessesTest, ACommitTheBoardCannotVouchForCostsEveryPage) {
  std::unique_ptr<test::THelperProcess> helper;
  const std::set<int32_t> cached = CacheManyPagesThenUpdateFromAnotherProcess(helper);
  // As if the writer had died between its state write and its slot, or had
  // been cut off half-way through the slot: every slot of the table torn.
  std::unique_ptr<TADLFileBoard> board = TADLFileBoard::Open(Name);
  ASSERT_NE(board, nullptr);
  const int32_t tableID = TableData().TableID();
  for (uint32_t slot = 0; slot < TADLFileBoard::RingSize; ++slot)
    std::atomic_ref<uint32_t>(board->SlotWords(tableID, slot)[0]).fetch_or(1);
  EXPECT_LE(KeptAfterAnotherProcesssUpdate(cached), 10u);
}

}  // namespace
}  // namespace adl
