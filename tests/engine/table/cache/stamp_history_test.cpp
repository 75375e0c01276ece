// The apply history that carries cached pages' stamps forward: which stamps
// an apply keeps, a drop between applies that makes every earlier page of a
// kind stale, and the same across the wrap of the 32-bit apply count.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/table/cache/stamp_history.h"

namespace adl {
namespace {

// The state a data page stamped stamp at epoch is current for; 0 when stale.
uint32_t Current(const TADLStampHistory& history, uint32_t stamp, uint32_t epoch,
                 TADLDBStateType stateType = dbstData) {
  uint32_t current = 0;
  return history.Resolve(stamp, epoch, stateType, current) ? current : 0;
}

class StampHistoryTest : public ::testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(StartEpochs, StampHistoryTest, ::testing::Values(0u, 0xFFFFFFFEu));

TEST_P(StampHistoryTest, AppliesKeepTheRecordedAndTheNewStateUntilAChainBreaks) {
  TADLStampHistory history(GetParam());
  const uint32_t start = history.Epoch();
  history.Record({10, 11, dbstNone, 0, 0});
  const uint32_t afterFirst = history.Epoch();
  history.Record({11, 12, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, 10, start), 12u);   // kept by both
  EXPECT_EQ(Current(history, 11, start), 12u);   // the first apply's new state
  EXPECT_EQ(Current(history, 9, start), 0u);     // another state: stale
  EXPECT_EQ(Current(history, 11, afterFirst), 12u);
  EXPECT_EQ(Current(history, 12, history.Epoch()), 12u);
  // Another process committed in between: this apply starts from 20, and
  // every page the earlier applies kept is stale, even with a matching stamp.
  const uint32_t beforeBreak = history.Epoch();
  history.Record({20, 21, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, 10, start), 0u);
  EXPECT_EQ(Current(history, 12, afterFirst), 0u);
  EXPECT_EQ(Current(history, 20, beforeBreak), 21u);  // read after that commit
  EXPECT_EQ(Current(history, 12, beforeBreak), 0u);
  history.Record({21, 22, dbstTableMetaData, 7, 8});
  EXPECT_EQ(Current(history, 20, beforeBreak), 22u);
  EXPECT_EQ(Current(history, 7, beforeBreak + 1, dbstTableMetaData), 8u);
  EXPECT_EQ(Current(history, 21, beforeBreak + 1, dbstTableMetaData), 0u);
}

TEST_P(StampHistoryTest, ASweepIsDueOncePerWindowAndForgetsEarlierDrops) {
  TADLStampHistory history(GetParam());
  history.Record({10, 11, dbstNone, 0, 0});
  uint32_t state = 11;
  // A drop by the second apply, then a run without one.
  history.Record({30, 31, dbstNone, 0, 0});
  state = 31;
  while (!history.SweepDue()) {
    history.Record({state, state + 1, dbstNone, 0, 0});
    ++state;
  }
  EXPECT_EQ(history.Epoch() - GetParam(), TADLStampHistory::Capacity);
  history.Swept();
  EXPECT_TRUE(history.InWindow(history.Epoch()));
  EXPECT_FALSE(history.InWindow(history.Epoch() - 1));
  const uint32_t swept = history.Epoch();
  history.Record({state, state + 1, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, state, swept), state + 1);
  EXPECT_TRUE(history.InWindow(swept));
}

}  // namespace
}  // namespace adl
