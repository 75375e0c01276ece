// TADLRowHashIndex: rows numbered 0, 1, 2, ... in the order they are added,
// found by a 64-bit hash. A hash's rows come back in the order they were
// added, so that a join's matches keep the searched side's order.
//
// One contiguous open-addressing table (linear probing, at most half full)
// holds per distinct hash its first and last row, and one array per row its
// successor of the same hash: a lookup reads one or two adjacent slots, with
// no node to chase. Rows are never removed; Clear starts again. Not
// thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace adl {

class TADLRowHashIndex {
public:
  static constexpr uint32_t NoRow = UINT32_MAX;

  // Room for about rows rows before the table grows.
  void Reserve(std::size_t rows);
  void Clear();
  // Adds the next row (number RowCount()) under hash; a row without a hash
  // (its key had a NULL) is skipped with AddUnkeyed.
  uint32_t Add(uint64_t hash);
  uint32_t AddUnkeyed();
  uint32_t RowCount() const { return static_cast<uint32_t>(FNext.size()); }
  // The first row added under hash, NoRow when none.
  uint32_t First(uint64_t hash) const;
  // The row added after row under the same hash, NoRow when none.
  uint32_t Next(uint32_t row) const { return FNext[row]; }

  // Checks (ADL_ASSERT) that every used slot sits in its probe run, each
  // chain runs from its slot's first row to its last in rising order, and
  // the chains together hold every keyed row once.
  void CheckInvariants() const;

private:
  struct TSlot {
    uint64_t Hash = 0;
    uint32_t First = NoRow;  // NoRow: the slot is free
    uint32_t Last = NoRow;
  };
  std::size_t SlotOf(uint64_t hash) const;
  void Grow();

  std::vector<TSlot> FSlots;
  std::vector<uint32_t> FNext;
  std::size_t FUsed = 0;
  std::size_t FKeyed = 0;
};

}  // namespace adl
