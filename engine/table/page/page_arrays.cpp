/*
 * Keeps page numbers, and page numbers with their pages, in vectors whose capacity follows a
 * shared growth rule. Each change of a list's count goes through its SetSize, which asks
 * TADLPageArrayGrowth for the slots to hold and rebuilds the storage only when that figure
 * changes. The sorted list has three arrays that must agree: keys, entries at the same positions,
 * and a summary with the first key of each block of 16. Lookups go through the summary to one
 * block, so a method that shifts keys has to refresh the summary before the next search.
 */
#include "engine/table/page/page_arrays.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/page/page.h"
#include "rtl/base/assert.h"

namespace adl {
namespace {

// Resizes the vector to `count` entries; when the allocation changed it is
// rebuilt with exactly `allocation` slots of capacity.
template <typename T>
void Reallocate(std::vector<T>& items, bool reallocated, int32_t allocation, int32_t count) {
  // NewAllocation gives at least the new count, so this resize stays within the capacity reserved
  // earlier.
  if (!reallocated) {
    items.resize(static_cast<std::size_t>(count));
    return;
  }
  std::vector<T> resized;
  resized.reserve(static_cast<std::size_t>(allocation));
  // Keeps the smaller of the old and new counts; slots added after that are zero or nil until the
  // caller fills them.
  resized.assign(items.begin(), items.begin() + std::min<std::size_t>(items.size(), count));
  resized.resize(static_cast<std::size_t>(count));
  items.swap(resized);
}

bool InRange(int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

}  // namespace

// The step doubles before it is used and is never reset. With steps 10 and 1000, the first insert
// into an empty list gives 20 slots and the 21st entry gives 20 + 40 = 60. A jump beyond one step
// gets exactly newSize.
int32_t TADLPageArrayGrowth::NewAllocation(int32_t allocated, int32_t count, int32_t newSize) {
  if (newSize > allocated) {
    AllocBy = std::min(AllocBy * 2, MaxAllocBy);
    return std::max(allocated + AllocBy, newSize);
  }
  if (newSize < count && allocated - newSize > deAllocBy) {
    // The shrunk list keeps deAllocBy spare slots: shrinking to the exact
    // count made every insert after a delete grow it again, so a list
    // that went up and down by one entry was copied whole at each step.
    // An emptied list keeps them too: a cache's private list is emptied
    // by every commit and filled again by the next change.
    const int32_t spare = deAllocBy;
    // The spare was read before this doubling, so it equals the threshold just passed: 60 slots
    // cut to 5 entries with a step of 10 leave 15, and the next cut needs more than 20 free slots.
    deAllocBy = std::min(deAllocBy * 2, MaxAllocBy);
    return newSize + spare;
  }
  return allocated;
}

// TADLPageArray

TADLPageArray::TADLPageArray(int32_t size, int32_t defaultAllocBy, int32_t maximumAllocBy)
    : FGrowth(defaultAllocBy, maximumAllocBy) {
  SetSize(size);
}

void TADLPageArray::SetSize(int32_t newSize) {
  int32_t allocation = FGrowth.NewAllocation(FAllocItemCount, Count(), newSize);
  Reallocate(FItems, allocation != FAllocItemCount, allocation, newSize);
  FAllocItemCount = allocation;
}

int32_t TADLPageArray::GetItem(int32_t itemIndex) const {
  return InRange(itemIndex, FItems.size()) ? FItems[itemIndex] : -1;
}

void TADLPageArray::SetItem(int32_t itemIndex, int32_t value) {
  if (InRange(itemIndex, FItems.size())) FItems[itemIndex] = value;
}

int32_t TADLPageArray::Find(int32_t value) const {
  auto it = std::find(FItems.begin(), FItems.end(), value);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

int32_t TADLPageArray::Insert(int32_t value, bool insertIfNotExist) {
  int32_t found = Find(value);
  if (found >= 0) {
    if (insertIfNotExist) return -1;
    throw EADLException(11812, msg::SPageAlreadyExists, {value, found});
  }
  // The old count is the new entry's position, so it is read before SetSize raises it.
  int32_t pos = Count();
  SetSize(pos + 1);
  FItems[pos] = value;
  return pos;
}

void TADLPageArray::Delete(int32_t value) {
  int32_t pos = Find(value);
  if (pos >= 0) DeleteByPosition(pos);
}

void TADLPageArray::DeleteByPosition(int32_t pos) {
  if (!InRange(pos, FItems.size())) return;
  // Closes the gap by shifting, which keeps insertion order; AppendFrom and MoveFrom rely on the
  // tail being the latest entries.
  std::move(FItems.begin() + pos + 1, FItems.end(), FItems.begin() + pos);
  SetSize(Count() - 1);
}

// Takes over the entries only; the allocation and the growth steps stay this list's own.
void TADLPageArray::Assign(const TADLPageArray& v) {
  SetSize(v.Count());
  std::copy(v.FItems.begin(), v.FItems.end(), FItems.begin());
}

int32_t TADLPageArray::FirstOfLast(int32_t numPagesFromEnd) const {
  // With 10 entries, asking for 3 gives index 7, while 0, 10 or 12 gives index 0 and so the whole
  // list.
  if (numPagesFromEnd <= 0 || numPagesFromEnd >= Count()) return 0;
  return Count() - numPagesFromEnd;
}

// Does not look for numbers both lists hold, unlike Insert; the caller must pass lists with none
// in common, or CheckInvariants fails.
int32_t TADLPageArray::AppendFrom(const TADLPageArray& v, int32_t numPagesToAdd) {
  int32_t first = v.FirstOfLast(numPagesToAdd);
  int32_t added = v.Count() - first;
  int32_t pos = Count();
  SetSize(pos + added);
  std::copy(v.FItems.begin() + first, v.FItems.end(), FItems.begin() + pos);
  return added;
}

int32_t TADLPageArray::MoveFrom(TADLPageArray& v, int32_t numPagesToAdd) {
  int32_t added = AppendFrom(v, numPagesToAdd);
  // The entries copied were the tail of v, so cutting its count by the same number removes exactly
  // those.
  v.SetSize(v.Count() - added);
  return added;
}

void TADLPageArray::CheckInvariants() const {
  // Sorts a copy, so that duplicates become neighbours while the list keeps its insertion order.
  std::vector<int32_t> sorted(FItems);
  std::sort(sorted.begin(), sorted.end());
  ADL_ASSERT(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
  ADL_ASSERT(FAllocItemCount >= Count());
}

// TADLSortedPageArray

TADLSortedPageArray::TADLSortedPageArray(int32_t size, int32_t defaultAllocBy, int32_t maximumAllocBy)
    : FGrowth(defaultAllocBy, maximumAllocBy) {
  SetSize(size);
}

void TADLSortedPageArray::SetSize(int32_t newSize) {
  // Asked once for both vectors, because a call may double a step and a second one could give
  // another answer.
  int32_t allocation = FGrowth.NewAllocation(FAllocItemCount, Count(), newSize);
  const int32_t kept = std::min(Count(), newSize);
  Reallocate(FKeys, allocation != FAllocItemCount, allocation, newSize);
  Reallocate(FValues, allocation != FAllocItemCount, allocation, newSize);
  FAllocItemCount = allocation;
  // Entries below kept are unchanged, so the summary is reread from there. After growth the new
  // keys are 0, which breaks the ascending order until the caller has placed its keys.
  RefreshSummary(kept);
}

namespace {

// The number of entries of the ascending `keys` below key. Every page lookup
// of a cache searches here, for page numbers in no order a branch cannot
// predict: the halving step advances by arithmetic on the comparison, which
// compiles without a branch.
std::size_t CountBelow(const int32_t* keys, std::size_t length, int32_t key) {
  const int32_t* first = keys;
  // The answer stays between first and first + length. For key 35 in 10, 20, 30, 40, 50: 20 is
  // below, so first moves to index 2; 30 is below, so it moves to 3; 40 is not, and the result is
  // 3.
  while (length > 1) {
    const std::size_t half = length / 2;
    first += static_cast<std::size_t>(first[half - 1] < key) * half;
    length -= half;
  }
  if (length == 1 && *first < key) ++first;
  return static_cast<std::size_t>(first - keys);
}

}  // namespace

int32_t TADLSortedPageArray::LowerBound(int32_t key) const {
  // The blocks whose first key is below key: the answer lies in the last of
  // them, or just past it.
  const std::size_t blocks = CountBelow(FSummary.data(), FSummary.size(), key);
  // No block starts below key: the list is empty or key is not above its first key.
  if (blocks == 0) return 0;
  constexpr auto step = static_cast<std::size_t>(SummaryStep);
  const std::size_t first = (blocks - 1) * step;
  const std::size_t last = std::min(first + step, FKeys.size());
  std::size_t below = 0;
  // Counts through the whole block without an early exit; as keys ascend, the count is the offset.
  // With keys 0, 10, 20 and so on, key 165 selects block 1 and gives 16 + 1 = 17. Key 160 selects
  // block 0, whose 16 keys are all below it, and gives 16, the start of the next block.
  for (std::size_t i = first; i < last; ++i) below += static_cast<std::size_t>(FKeys[i] < key);
  return static_cast<int32_t>(first + below);
}

void TADLSortedPageArray::RefreshSummary(int32_t from) {
  constexpr auto step = static_cast<std::size_t>(SummaryStep);
  // Rounds up so that a partly filled last block has an entry too: 33 keys make 3 blocks.
  const std::size_t blocks = (FKeys.size() + step - 1) / step;
  FSummary.resize(blocks);
  for (std::size_t block = static_cast<std::size_t>(std::max(from, 0)) / step; block < blocks; ++block)
    FSummary[block] = FKeys[block * step];
}

TADLSortedPageArray::TEntry TADLSortedPageArray::EntryOf(TADLPage* page) {
  return {page, page != nullptr ? reinterpret_cast<uintptr_t>(page->PageBuffer()) : 0};
}

int32_t TADLSortedPageArray::Find(int32_t key, TADLPage*& value) const {
  int32_t pos = LowerBound(key);
  // The bound is tested first, since LowerBound returns Count for a key above all others.
  if (pos < Count() && FKeys[pos] == key) {
    value = FValues[pos].Page;
    return pos;
  }
  value = nullptr;
  return -1;
}

TADLPage* TADLSortedPageArray::Find(int32_t key, uintptr_t& buffer) const {
  const int32_t pos = LowerBound(key);
  if (pos < Count() && FKeys[pos] == key) {
    buffer = FValues[pos].Buffer;
    return FValues[pos].Page;
  }
  buffer = 0;
  return nullptr;
}

TADLPage* TADLSortedPageArray::Find(int32_t key) const {
  TADLPage* value;
  Find(key, value);
  return value;
}

void TADLSortedPageArray::Insert(int32_t key, TADLPage* value) {
  // Searched before SetSize, whose added zero key would upset the order; a duplicate thus raises
  // with the list unchanged.
  int32_t pos = LowerBound(key);
  if (pos < Count() && FKeys[pos] == key)
    throw EADLException(Count() == 1 ? 11802 : 11803, msg::SPageAlreadyExists, {key, pos});
  int32_t count = Count();
  SetSize(count + 1);
  std::move_backward(FKeys.begin() + pos, FKeys.begin() + count, FKeys.begin() + count + 1);
  std::move_backward(FValues.begin() + pos, FValues.begin() + count, FValues.begin() + count + 1);
  FKeys[pos] = key;
  FValues[pos] = EntryOf(value);
  // SetSize refreshed the summary before the keys moved up, so the blocks from pos on are read
  // again.
  RefreshSummary(pos);
}

void TADLSortedPageArray::InsertAscending(std::span<TADLPage* const> pages) {
  if (pages.empty()) return;
  const int32_t count = Count();
  // No new page goes below this position, so the searches start here and the summary is refreshed
  // from here.
  const int32_t lowest = LowerBound(pages.front()->PageNo());
  SetSize(count + static_cast<int32_t>(pages.size()));
  // From the back: the old entries above each new one move up by the
  // number of new entries still to place, and the new one goes below them.
  int32_t from = count;
  int32_t to = Count();
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
    const int32_t key = (*page)->PageNo();
    // Searches the keys directly, because the summary is out of date during the pass and slots
    // from `from` on no longer hold old entries in place.
    const auto at = static_cast<int32_t>(std::lower_bound(FKeys.begin() + lowest, FKeys.begin() + from, key) -
                                         FKeys.begin());
    ADL_ASSERT(at == from || FKeys[at] != key);
    std::move_backward(FKeys.begin() + at, FKeys.begin() + from, FKeys.begin() + to);
    std::move_backward(FValues.begin() + at, FValues.begin() + from, FValues.begin() + to);
    // The gap between from and to is the number of pages still to place. Adding 15 and 25 to 10,
    // 20, 30 starts at from 3, to 5; placing 25 at index 3 leaves 2 and 3, and placing 15 at index
    // 1 leaves 1 and 1.
    to -= from - at + 1;
    from = at;
    FKeys[to] = key;
    FValues[to] = EntryOf(*page);
  }
  ADL_ASSERT(from == to);
  RefreshSummary(lowest);
}

void TADLSortedPageArray::Delete(int32_t key, bool ignoreErrors) {
  TADLPage* value;
  int32_t pos = Find(key, value);
  if (pos >= 0) {
    DeleteByPosition(pos);
    return;
  }
  if (ignoreErrors) return;
  if (Count() == 0) throw EADLException(11799, msg::SInvalidItemCount, {Count()});
  throw EADLException(11800, msg::SElementNotFound, {key, Count()});
}

void TADLSortedPageArray::DeleteByPosition(int32_t pos) { DeleteRange(pos, 1); }

void TADLSortedPageArray::DeleteRange(int32_t pos, int32_t count) {
  if (!InRange(pos, FKeys.size())) return;
  // Limits the count by what remains after pos, which cannot overflow as pos + count could.
  count = std::min(count, Count() - pos);
  if (count <= 0) return;
  std::move(FKeys.begin() + pos + count, FKeys.end(), FKeys.begin() + pos);
  std::move(FValues.begin() + pos + count, FValues.end(), FValues.begin() + pos);
  SetSize(Count() - count);
  // SetSize refreshes only from the new count on, but keys from pos on have shifted as well.
  RefreshSummary(pos);
}

int32_t TADLSortedPageArray::GetKey(int32_t itemIndex) const {
  return InRange(itemIndex, FKeys.size()) ? FKeys[itemIndex] : -1;
}

// Does not sort: the caller must leave the keys ascending before the next search, and each key
// matching its page's number.
void TADLSortedPageArray::SetKey(int32_t itemIndex, int32_t key) {
  if (!InRange(itemIndex, FKeys.size())) return;
  FKeys[itemIndex] = key;
  // The summary holds only the first key of each block: a pass that
  // rewrites every key (a compaction) stays linear.
  if (itemIndex % SummaryStep == 0) FSummary[static_cast<std::size_t>(itemIndex / SummaryStep)] = key;
}

TADLPage* TADLSortedPageArray::GetValue(int32_t itemIndex) const {
  return InRange(itemIndex, FValues.size()) ? FValues[itemIndex].Page : nullptr;
}

void TADLSortedPageArray::SetValue(int32_t itemIndex, TADLPage* value) {
  // Goes through EntryOf so that the buffer address kept for prefetching is taken anew with the
  // page.
  if (InRange(itemIndex, FValues.size())) FValues[itemIndex] = EntryOf(value);
}

void TADLSortedPageArray::CheckInvariants() const {
  ADL_ASSERT(FKeys.size() == FValues.size());
  ADL_ASSERT(FAllocItemCount >= Count());
  ADL_ASSERT(FSummary.size() == (FKeys.size() + static_cast<std::size_t>(SummaryStep) - 1) / SummaryStep);
  for (int32_t i = 0; i < Count(); ++i) {
    ADL_ASSERT(i % SummaryStep != 0 || FSummary[static_cast<std::size_t>(i / SummaryStep)] == FKeys[i]);
    ADL_ASSERT(i == 0 || FKeys[i - 1] < FKeys[i]);
    const TADLPage* page = FValues[i].Page;
    // An entry may have a nil page, which SetSize leaves in new slots.
    ADL_ASSERT(page == nullptr || page->PageNo() == FKeys[i]);
  }
}

}  // namespace adl
