#include "engine/core/collections/row_hash_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

using namespace adl;

// The rows of hash in the index, in chain order.
std::vector<uint32_t> RowsOf(const TADLRowHashIndex& index, uint64_t hash) {
  std::vector<uint32_t> rows;
  for (uint32_t row = index.First(hash); row != TADLRowHashIndex::NoRow; row = index.Next(row)) rows.push_back(row);
  return rows;
}

TEST(RowHashIndex, ChainsKeepTheOrderRowsCameIn) {
  // Hashes that share their low bits probe into one run; 0 is a hash like
  // any other; every fifth row has no key.
  const std::vector<uint64_t> hashes = {7, 7 + (1ULL << 40), 0, 7, 123456789, 0, 7 + (1ULL << 40), 7};
  for (const std::size_t reserve : {std::size_t{0}, std::size_t{3}, std::size_t{1000}}) {
    TADLRowHashIndex index;
    index.Reserve(reserve);
    std::map<uint64_t, std::vector<uint32_t>> model;
    for (int round = 0; round < 40; ++round)
      for (std::size_t i = 0; i < hashes.size(); ++i) {
        const uint32_t expected = index.RowCount();
        if (expected % 5 == 4) {
          EXPECT_EQ(index.AddUnkeyed(), expected);
          continue;
        }
        // New hashes each round make the table grow while chains go on.
        const uint64_t hash = hashes[i] + static_cast<uint64_t>(round % 4) * 1000003;
        EXPECT_EQ(index.Add(hash), expected);
        model[hash].push_back(expected);
        index.CheckInvariants();
      }
    for (const auto& [hash, rows] : model) EXPECT_EQ(RowsOf(index, hash), rows) << reserve << " " << hash;
    EXPECT_TRUE(RowsOf(index, 99).empty());
    index.Clear();
    index.CheckInvariants();
    EXPECT_EQ(index.RowCount(), 0u);
    EXPECT_EQ(index.First(7), TADLRowHashIndex::NoRow);
  }
}

TEST(RowHashIndex, ManyDistinctHashes) {
  TADLRowHashIndex index;
  constexpr uint32_t Rows = 50000;
  // Sequential keys hash to nearby values: the mixing must keep probing short.
  for (uint32_t i = 0; i < Rows; ++i) EXPECT_EQ(index.Add(i / 2), i);
  index.CheckInvariants();
  for (uint32_t h = 0; h < Rows / 2; h += 97) EXPECT_EQ(RowsOf(index, h), (std::vector<uint32_t>{2 * h, 2 * h + 1}));
  EXPECT_EQ(index.First(Rows), TADLRowHashIndex::NoRow);
}

}  // namespace
