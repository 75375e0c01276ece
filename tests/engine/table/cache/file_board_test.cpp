// The board processes sharing a file keep in shared memory: the chain of
// commit slots a reader follows from the state it knows to the stored one
// (and every way that chain can fail, which must make the reader drop all),
// the release counter a waiter sleeps on, and the queue of waiting writers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/table/cache/file_board.h"

namespace adl {
namespace {

constexpr int32_t Table = 7;

// A state record of the given counter and date.
TADLFileBoard::TStateRecord State(uint32_t counter, double date = 46000.5) {
  TADLTableState state;
  state.TableState = counter;
  state.LastModificationDate = date;
  return TADLFileBoard::Record(state);
}

class FileBoardTest : public ::testing::Test {
protected:
  void SetUp() override {
    Board = TADLFileBoard::OpenNamed(Name, 0600, geteuid());
    ASSERT_NE(Board, nullptr);
  }

  // What a reader at `from` learns on finding `to`; nullopt for "drop all".
  std::optional<std::vector<int32_t>> Changed(const TADLFileBoard& board, uint32_t from, uint32_t to) {
    std::vector<int32_t> pages;
    if (!board.ChangedPages(Table, State(from), State(to), pages)) return std::nullopt;
    return pages;
  }
  void Commit(uint32_t from, uint32_t to, std::vector<int32_t> pages) {
    Board->RecordCommit(Table, State(from), State(to), &pages);
  }

  std::string Name = "/adl-board-test-" + std::to_string(getpid());
  std::unique_ptr<TADLFileBoard> Board;
};

TEST_F(FileBoardTest, AReaderFollowsAWholeChainAndNothingElse) {
  using Pages = std::vector<int32_t>;
  Commit(10, 11, {5, 7});
  Commit(11, 12, {9});
  Commit(20, 21, {3});  // 12 -> 20 has no slot: a writer died before its slot
  Board->RecordCommit(Table, State(21), State(22), nullptr);  // too many pages
  Board->RecordCommit(Table + 1, State(30), State(31), nullptr);
  std::vector<int32_t> one{1};
  Board->RecordCommit(Table, State(40), State(41, 46001.0), &one);
  // Another mapping of the segment reads what this one wrote.
  std::unique_ptr<TADLFileBoard> other = TADLFileBoard::OpenNamed(Name, 0600, geteuid());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Changed(*other, 11, 11), Pages{});
  EXPECT_EQ(Changed(*other, 10, 11), (Pages{5, 7}));
  EXPECT_EQ(Changed(*other, 10, 12), (Pages{9, 5, 7}));
  EXPECT_EQ(Changed(*other, 12, 21), std::nullopt);  // the gap
  EXPECT_EQ(Changed(*other, 20, 21), Pages{3});
  EXPECT_EQ(Changed(*other, 21, 22), std::nullopt);  // too many
  EXPECT_EQ(Changed(*other, 30, 31), std::nullopt);  // another table's slot
  // The same counter under another date is another record.
  EXPECT_EQ(Changed(*other, 40, 41), std::nullopt);
  std::vector<int32_t> pages;
  EXPECT_TRUE(other->ChangedPages(Table, State(40), State(41, 46001.0), pages));
  EXPECT_EQ(pages, Pages{1});
}

TEST_F(FileBoardTest, TornOverwrittenAndForeignSlotsBreakTheChain) {
  Commit(10, 11, {5});
  ASSERT_TRUE(Changed(*Board, 10, 11).has_value());
  // A writer in the middle of its slot (or one that died there): odd.
  uint32_t* slot = Board->SlotWords(Table, 0);
  std::atomic_ref<uint32_t> seq(slot[0]);
  seq.fetch_add(1);
  EXPECT_EQ(Changed(*Board, 10, 11), std::nullopt);
  // A later writer leaves such a slot alone: no slot for its commit.
  for (uint32_t i = 1; i < TADLFileBoard::RingSize; ++i) Commit(100 + i, 101 + i, {2});
  Commit(200, 201, {8});
  EXPECT_EQ(Changed(*Board, 200, 201), std::nullopt);
  seq.fetch_add(1);
  // A reader further behind than the ring reaches drops everything.
  for (uint32_t i = 0; i < TADLFileBoard::RingSize + 1; ++i) Commit(300 + i, 301 + i, {4});
  EXPECT_EQ(Changed(*Board, 300, 300 + TADLFileBoard::RingSize + 1), std::nullopt);
  EXPECT_TRUE(Changed(*Board, 301, 300 + TADLFileBoard::RingSize + 1).has_value());
}

TEST_F(FileBoardTest, TheLastUserRemovesTheSegment) {
  Commit(10, 11, {5});
  Board.reset();
  Board = TADLFileBoard::OpenNamed(Name, 0600, geteuid());
  ASSERT_NE(Board, nullptr);
  EXPECT_EQ(Changed(*Board, 10, 11), std::nullopt);
}

TEST_F(FileBoardTest, AReleaseEndsTheSleepOfAWaiterInAnotherMapping) {
  std::unique_ptr<TADLFileBoard> other = TADLFileBoard::OpenNamed(Name, 0600, geteuid());
  ASSERT_NE(other, nullptr);
  const TADLFileBoard::TWaitPoint point = Board->TableWaitPoint(Table);
  const uint32_t seen = point.ReleaseCount();
  // A release between the waiter's look and its sleep: no sleep at all.
  other->TableWaitPoint(Table).NoteRelease(true);
  const auto start = std::chrono::steady_clock::now();
  point.WaitForRelease(seen, 60'000'000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

  // A sleeper is woken by a release; the sleeper count shows it asleep.
  const uint32_t now = point.ReleaseCount();
  std::future<void> waiter =
      std::async(std::launch::async, [&] { point.WaitForRelease(now, 60'000'000); });
  while (point.SleeperCount() == 0) std::this_thread::yield();
  other->TableWaitPoint(Table).NoteRelease(false);
  EXPECT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  waiter.get();
  EXPECT_EQ(point.SleeperCount(), 0u);
}

TEST_F(FileBoardTest, AReleaseEndsTheSpinOfAWaiterInAnotherMapping) {
  std::unique_ptr<TADLFileBoard> other = TADLFileBoard::OpenNamed(Name, 0600, geteuid());
  ASSERT_NE(other, nullptr);
  const TADLFileBoard::TWaitPoint point = Board->TableWaitPoint(Table);
  const uint32_t seen = point.ReleaseCount();
  // Without a release the spin ends after its time and says so.
  EXPECT_FALSE(point.SpinForRelease(seen, 100));
  std::future<bool> spinner =
      std::async(std::launch::async, [&] { return point.SpinForRelease(seen, 60'000'000); });
  other->TableWaitPoint(Table).NoteRelease(false);
  ASSERT_EQ(spinner.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(spinner.get());
  // A release before the spin: it ends at once.
  EXPECT_TRUE(point.SpinForRelease(seen, 60'000'000));
}

TEST_F(FileBoardTest, TheWriterQueueCountsWritersAndTheirGrantsAcrossMappings) {
  using TQueue = TADLFileBoard::TWriterQueue;
  std::unique_ptr<TADLFileBoard> other = TADLFileBoard::OpenNamed(Name, 0600, geteuid());
  ASSERT_NE(other, nullptr);
  const TQueue mine = Board->TableWriterQueue(Table);
  const TQueue theirs = other->TableWriterQueue(Table);
  EXPECT_EQ(mine.State(), 0u);
  mine.Join();
  theirs.Join();
  // A grant leaves the other writer counted; one given up counts no grant.
  theirs.Leave(true);
  EXPECT_TRUE(TQueue::HasWriters(mine.State()));
  mine.Leave(false);
  EXPECT_FALSE(TQueue::HasWriters(mine.State()));
  EXPECT_EQ(TQueue::Grants(mine.State()), 1u);
  // A writer forgotten meanwhile leaves the count at none.
  mine.Leave(true);
  EXPECT_FALSE(TQueue::HasWriters(mine.State()));
  EXPECT_EQ(TQueue::Grants(mine.State()), 2u);
  // Forget takes effect only on the state it was given.
  mine.Join();
  const uint32_t seen = mine.State();
  theirs.Join();
  mine.Forget(seen);
  EXPECT_TRUE(TQueue::HasWriters(mine.State()));
  mine.Forget(mine.State());
  EXPECT_FALSE(TQueue::HasWriters(mine.State()));
  EXPECT_EQ(TQueue::Grants(mine.State()), 2u);
  EXPECT_EQ(Board->TableWriterQueue(Table + 1).State(), 0u);
}

}  // namespace
}  // namespace adl
