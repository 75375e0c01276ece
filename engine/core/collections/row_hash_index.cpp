/*
 * Maps hashes to chains of row numbers: a slot gives a chain's two ends and FNext links the rows
 * between. Add appends at the tail, so walking from First through Next yields rising row numbers.
 * Growing the table rehashes slots only; row numbers and links stay valid.
 */
#include "engine/core/collections/row_hash_index.h"

#include <algorithm>
#include <bit>

#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// A power of two, as SlotOf masks with the size less one; doubling and bit_ceil keep it so.
constexpr std::size_t MinSlots = 16;

// The hashes come from CRCs of the key values, whose low bits are well
// spread already; mixing once more keeps runs short for sequential keys.
std::size_t MixedHash(uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  return static_cast<std::size_t>(hash);
}

}  // namespace

void TADLRowHashIndex::Reserve(std::size_t rows) {
  FNext.reserve(rows);
  // Twice the rows keeps the table at most half full even if every hash differs: 100 rows give 256
  // slots.
  const std::size_t wanted = std::bit_ceil(std::max(MinSlots, rows * 2));
  if (wanted <= FSlots.size()) return;
  if (FUsed == 0) {
    FSlots.assign(wanted, TSlot{});
    return;
  }
  while (FSlots.size() < wanted) Grow();
}

void TADLRowHashIndex::Clear() {
  FSlots.clear();
  FNext.clear();
  FUsed = 0;
  FKeyed = 0;
}

// Returns the slot holding hash or the free one where it belongs, wrapping from the last slot to
// 0. The table must not be empty, and the loop ends only because free slots remain.
std::size_t TADLRowHashIndex::SlotOf(uint64_t hash) const {
  const std::size_t mask = FSlots.size() - 1;
  std::size_t slot = MixedHash(hash) & mask;
  while (FSlots[slot].First != NoRow && FSlots[slot].Hash != hash) slot = (slot + 1) & mask;
  return slot;
}

void TADLRowHashIndex::Grow() {
  std::vector<TSlot> old = std::move(FSlots);
  FSlots.assign(std::max(MinSlots, old.size() * 2), TSlot{});
  for (const TSlot& entry : old)
    if (entry.First != NoRow) FSlots[SlotOf(entry.Hash)] = entry;
}

uint32_t TADLRowHashIndex::Add(uint64_t hash) {
  if (FNext.size() >= NoRow) throw rtl::EOutOfMemory(u"Out of memory");
  // Comes before the slot reference is taken, which growing would invalidate. With 16 slots the
  // eighth hash still fits and the ninth doubles the table.
  if ((FUsed + 1) * 2 > FSlots.size()) Grow();
  const auto row = static_cast<uint32_t>(FNext.size());
  FNext.push_back(NoRow);
  ++FKeyed;
  TSlot& slot = FSlots[SlotOf(hash)];
  if (slot.First == NoRow) {
    slot = {hash, row, row};
    ++FUsed;
  } else {
    // If rows 0 and 2 share a hash, the slot holds 0 and 2, and FNext[0] is 2.
    FNext[slot.Last] = row;
    slot.Last = row;
  }
  return row;
}

uint32_t TADLRowHashIndex::AddUnkeyed() {
  if (FNext.size() >= NoRow) throw rtl::EOutOfMemory(u"Out of memory");
  // The row takes a number but joins no chain, so First never leads to it.
  FNext.push_back(NoRow);
  return static_cast<uint32_t>(FNext.size() - 1);
}

uint32_t TADLRowHashIndex::First(uint64_t hash) const {
  // Guards SlotOf against an empty table; otherwise a miss lands on a free slot, whose First is
  // NoRow already.
  if (FUsed == 0) return NoRow;
  return FSlots[SlotOf(hash)].First;
}

void TADLRowHashIndex::CheckInvariants() const {
  ADL_ASSERT(FSlots.empty() || std::has_single_bit(FSlots.size()));
  ADL_ASSERT(FUsed * 2 <= FSlots.size());
  std::size_t used = 0, chained = 0;
  for (std::size_t s = 0; s < FSlots.size(); ++s) {
    const TSlot& entry = FSlots[s];
    if (entry.First == NoRow) continue;
    ++used;
    // Every slot between the hash's home and its place is taken: a lookup
    // probing from the home reaches it.
    ADL_ASSERT(SlotOf(entry.Hash) == s);
    uint32_t row = entry.First, last = NoRow;
    for (; row != NoRow; row = FNext[row]) {
      ADL_ASSERT(row < FNext.size() && (last == NoRow || row > last));
      last = row;
      ++chained;
    }
    ADL_ASSERT(last == entry.Last);
  }
  ADL_ASSERT(used == FUsed && chained == FKeyed);
}

}  // namespace adl
