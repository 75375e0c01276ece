// The apply history that carries cached pages' stamps forward: which stamps
// an apply keeps, a drop between applies that makes every earlier page of a
// kind stale, and pages that follow their kind's state staying current
// however many applies later, while other stamps are resolved only as long
// as their first apply is remembered.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/table/cache/stamp_history.h"

namespace adl {
namespace {

// The state a page stamped stamp at epoch is current for; 0 when stale.
uint32_t Current(const TADLStampHistory& history, uint32_t stamp, uint64_t epoch, bool follows = false,
                 TADLDBStateType stateType = dbstData) {
  uint32_t current = 0;
  return history.Resolve(stamp, epoch, follows, stateType, current) ? current : 0;
}

TEST(StampHistoryTest, AppliesKeepTheRecordedAndTheNewStateUntilAChainBreaks) {
  TADLStampHistory history;
  const uint64_t start = history.Epoch();
  history.Record({10, 11, dbstNone, 0, 0});
  const uint64_t afterFirst = history.Epoch();
  history.Record({11, 12, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, 10, start), 12u);   // kept by both
  EXPECT_EQ(Current(history, 11, start), 12u);   // the first apply's new state
  EXPECT_EQ(Current(history, 9, start), 0u);     // another state: stale
  EXPECT_EQ(Current(history, 11, afterFirst), 12u);
  EXPECT_EQ(Current(history, 11, afterFirst, true), 12u);
  EXPECT_EQ(Current(history, 12, history.Epoch()), 12u);
  // Another process committed in between: this apply starts from 20, and
  // every page the earlier applies kept is stale, even with a matching stamp.
  const uint64_t beforeBreak = history.Epoch();
  history.Record({20, 21, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, 10, start), 0u);
  EXPECT_EQ(Current(history, 12, afterFirst), 0u);
  EXPECT_EQ(Current(history, 11, afterFirst, true), 0u);
  EXPECT_EQ(Current(history, 12, beforeBreak, true), 0u);
  EXPECT_EQ(Current(history, 20, beforeBreak), 21u);  // read after that commit
  EXPECT_EQ(Current(history, 12, beforeBreak), 0u);
  history.Record({21, 22, dbstTableMetaData, 7, 8});
  EXPECT_EQ(Current(history, 20, beforeBreak), 22u);
  EXPECT_EQ(Current(history, 7, beforeBreak + 1, false, dbstTableMetaData), 8u);
  EXPECT_EQ(Current(history, 21, beforeBreak + 1, false, dbstTableMetaData), 0u);
}

// A stamp follows its kind when it is the state the last apply left for
// that kind; before the first apply there is no such state.
TEST(StampHistoryTest, AStampFollowsTheStateTheLastApplyLeft) {
  TADLStampHistory history;
  EXPECT_FALSE(history.Follows(0, dbstData));
  EXPECT_FALSE(history.Follows(10, dbstData));
  history.Record({10, 11, dbstTableMetaData, 4, 5});
  EXPECT_FALSE(history.Follows(10, dbstData));
  EXPECT_TRUE(history.Follows(11, dbstData));
  EXPECT_FALSE(history.Follows(11, dbstTableMetaData));
  EXPECT_TRUE(history.Follows(5, dbstTableMetaData));
}

// Far more applies than the history remembers: a following page and a page
// stamped before the first apply stay current without being restamped,
// until a drop; another stamp is stale once its first apply is forgotten.
TEST(StampHistoryTest, FollowingPagesOutliveTheRememberedApplies) {
  TADLStampHistory history;
  history.Record({10, 11, dbstNone, 0, 0});
  const uint64_t followed = history.Epoch();
  // Kept by the next apply as its recorded state, without following.
  history.Record({12, 13, dbstNone, 0, 0});
  const uint64_t other = history.Epoch();
  history.Record({13, 14, dbstNone, 0, 0});
  uint32_t state = 14;
  EXPECT_EQ(Current(history, 13, other), 14u);
  EXPECT_EQ(Current(history, 11, other - 1), 0u);  // the chain broke at 12
  for (uint32_t i = 0; i < 3 * TADLStampHistory::Capacity; ++i, ++state) {
    history.Record({state, state + 1, dbstNone, 0, 0});
    if (i + 2 == TADLStampHistory::Capacity) {
      EXPECT_EQ(Current(history, 13, other), state + 1);  // the last apply it is remembered by
    }
  }
  EXPECT_EQ(Current(history, 13, other), 0u);
  EXPECT_EQ(Current(history, 14, other + 1, true), state);
  EXPECT_EQ(Current(history, 11, followed, true), 0u);  // dropped at 12
  EXPECT_EQ(Current(history, 10, 0), 0u);
  history.Record({99, 100, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, 14, other + 1, true), 0u);
}

TEST(StampHistoryTest, PagesStampedBeforeTheFirstApplyAreResolvedThroughIt) {
  TADLStampHistory history;
  uint32_t state = 40;
  for (uint32_t i = 0; i < 2 * TADLStampHistory::Capacity; ++i, ++state) history.Record({state, state + 1, dbstNone, 0, 0});
  EXPECT_EQ(Current(history, 40, 0), state);
  EXPECT_EQ(Current(history, 41, 0), state);
  EXPECT_EQ(Current(history, 39, 0), 0u);
}

}  // namespace
}  // namespace adl
