// Where a page about to be written differs from the page as stored: the
// runs a commit keeps in its undo file, close runs joined.
#include "engine/storage/page/changed_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace adl {
namespace {

TEST(ChangedRunsTest, RunsOfDifferingBytesCloseOnesJoined) {
  struct TCase {
    const char* Name;
    std::size_t Size;
    std::vector<std::size_t> Changed;
    std::vector<std::pair<std::size_t, std::size_t>> Runs;  // offset, length
  };
  const std::size_t gap = ChangedRunGap;
  const TCase cases[] = {
      {"equal", 4096, {}, {}},
      {"first byte", 4096, {0}, {{0, 1}}},
      {"last byte", 4096, {4095}, {{4095, 1}}},
      {"inside one word", 4096, {9, 14}, {{9, 6}}},
      {"across words", 4096, {7, 8}, {{7, 2}}},
      {"gap one short joins", 4096, {100, 100 + gap}, {{100, gap + 1}}},
      {"gap of a whole gap splits", 4096, {100, 101 + gap}, {{100, 1}, {101 + gap, 1}}},
      {"head and tail", 4096, {2, 3, 4000}, {{2, 2}, {4000, 1}}},
      {"every byte", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {{0, 16}}},
      {"tail past the last word", 13, {3, 12}, {{3, 10}}},
      {"block, word and byte tails", 77, {63, 64, 71, 76}, {{63, 14}}},
      {"block end and start", 256, {127, 128}, {{127, 2}}},
      {"short buffer", 5, {4}, {{4, 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> stored(c.Size), now(c.Size);
    for (std::size_t i = 0; i < c.Size; ++i) stored[i] = now[i] = static_cast<uint8_t>(i * 7);
    for (std::size_t at : c.Changed) now[at] ^= 0x80;
    std::vector<TChangedRun> runs{{1, 1}};  // appended to what is there
    ChangedRuns(stored, now, runs);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (std::size_t i = 1; i < runs.size(); ++i) got.emplace_back(runs[i].Offset, runs[i].Length);
    EXPECT_EQ(got, c.Runs);
  }
}

// Pages changed as edits change them (a few bytes here and there, a stretch
// shifted by a key put in) against the rule read byte by byte.
TEST(ChangedRunsTest, AgreesWithTheRuleReadByteByByte) {
  std::mt19937 random(108);
  for (int round = 0; round < 300; ++round) {
    const std::size_t size = round % 3 == 0 ? 4096 : 64 + random() % 700;
    std::vector<uint8_t> stored(size);
    for (uint8_t& byte : stored) byte = static_cast<uint8_t>(random() % 4);
    std::vector<uint8_t> now = stored;
    for (int change = random() % 6; change > 0; --change) {
      const std::size_t from = random() % size;
      const std::size_t length = std::min<std::size_t>(size - from, 1 + random() % (round % 2 == 0 ? 8 : 300));
      for (std::size_t i = from + length; i-- > from + 1;) now[i] = now[i - 1];
      now[from] = static_cast<uint8_t>(random());
    }
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    for (std::size_t i = 0; i < size; ++i) {
      if (stored[i] == now[i]) continue;
      if (!expected.empty() && i - (expected.back().first + expected.back().second) < ChangedRunGap)
        expected.back().second = i + 1 - expected.back().first;
      else
        expected.emplace_back(i, 1);
    }
    std::vector<TChangedRun> runs;
    ChangedRuns(stored, now, runs);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const TChangedRun& run : runs) got.emplace_back(run.Offset, run.Length);
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace adl
