// The cache's two lists of pages: TADLPageArray, an unsorted list of page
// numbers in insertion order, and TADLSortedPageArray, a map from page number
// to page object in ascending page-number order (binary search).
//
// Both grow by steps that double up to a maximum, and give memory back when
// they shrink by more than a step. Neither list is synchronised nor owns the
// pages it names; the cache that holds them guards and frees them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace adl {

class TADLPage;

// The allocation rule both lists share.
class TADLPageArrayGrowth {
public:
  TADLPageArrayGrowth(int32_t defaultAllocBy, int32_t maximumAllocBy)
      : AllocBy(defaultAllocBy), deAllocBy(defaultAllocBy), MaxAllocBy(maximumAllocBy) {}
  // Slots to hold after a change of the count from `count` to newSize with
  // `allocated` slots held.
  int32_t NewAllocation(int32_t allocated, int32_t count, int32_t newSize);

  int32_t AllocBy;
  int32_t deAllocBy;
  int32_t MaxAllocBy;
};

class TADLPageArray {
public:
  explicit TADLPageArray(int32_t size = 0, int32_t defaultAllocBy = 1, int32_t maximumAllocBy = 100);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t AllocItemCount() const { return FAllocItemCount; }
  void SetSize(int32_t newSize);
  // -1 outside 0..Count-1; writes there are ignored.
  int32_t GetItem(int32_t itemIndex) const;
  void SetItem(int32_t itemIndex, int32_t value);
  int32_t Find(int32_t value) const;
  // Appends an unlisted number and returns its position; a listed one gives
  // -1 with insertIfNotExist, else raises 11812.
  int32_t Insert(int32_t value, bool insertIfNotExist = false);
  void Delete(int32_t value);
  void DeleteByPosition(int32_t pos);
  void Assign(const TADLPageArray& v);
  // Appends the last numPagesToAdd entries of v (all when 0 or not below its
  // count) in their order; returns how many.
  int32_t AppendFrom(const TADLPageArray& v, int32_t numPagesToAdd);
  // The same, taking those entries out of v.
  int32_t MoveFrom(TADLPageArray& v, int32_t numPagesToAdd);
  // The first index of the last numPagesFromEnd entries (all when 0 or more
  // than the count).
  int32_t FirstOfLast(int32_t numPagesFromEnd) const;

  // No number is listed twice.
  void CheckInvariants() const;

private:
  std::vector<int32_t> FItems;
  int32_t FAllocItemCount = 0;
  TADLPageArrayGrowth FGrowth;
};

class TADLSortedPageArray {
public:
  explicit TADLSortedPageArray(int32_t size = 0, int32_t defaultAllocBy = 10, int32_t maximumAllocBy = 1000);

  int32_t Count() const { return static_cast<int32_t>(FKeys.size()); }
  int32_t AllocItemCount() const { return FAllocItemCount; }
  void SetSize(int32_t newSize);
  // The position of pageNo and its page, or -1 and nil.
  int32_t Find(int32_t key, TADLPage*& value) const;
  TADLPage* Find(int32_t key) const;
  // The page of key, or nil, and the address of the buffer it had when it
  // was listed. That address is kept beside the entry so that a reader can
  // start fetching the lines it wants while the page object itself is still
  // on its way: it is only a hint, never read through (the buffer may have
  // changed or gone since).
  TADLPage* Find(int32_t key, uintptr_t& buffer) const;
  // Inserts in order; a listed page number raises 11802 (one entry listed)
  // or 11803.
  void Insert(int32_t key, TADLPage* value);
  // Inserts pages ascending by number, none of them listed, in one pass:
  // each entry above the lowest new one moves once, in blocks.
  void InsertAscending(std::span<TADLPage* const> pages);
  // Removes the entry of key; without ignoreErrors an empty list raises
  // 11799 and a missing key 11800.
  void Delete(int32_t key, bool ignoreErrors);
  void DeleteByPosition(int32_t pos);
  // Removes count entries from pos on (those inside the list).
  void DeleteRange(int32_t pos, int32_t count);
  // -1 or nil outside the list; writes there are ignored.
  int32_t GetKey(int32_t itemIndex) const;
  void SetKey(int32_t itemIndex, int32_t key);
  TADLPage* GetValue(int32_t itemIndex) const;
  void SetValue(int32_t itemIndex, TADLPage* value);

  // Keys strictly ascending; a listed page carries its key's number.
  void CheckInvariants() const;

private:
  // Keys per block of the summary.
  static constexpr int32_t SummaryStep = 16;

  // The position of key, or of the first greater key when absent.
  int32_t LowerBound(int32_t key) const;
  // Brings the summary in line with the keys from position `from` on.
  void RefreshSummary(int32_t from);

  struct TEntry {
    TADLPage* Page = nullptr;
    uintptr_t Buffer = 0;
  };
  // An entry of the page and its buffer address, in one cache line.
  static TEntry EntryOf(TADLPage* page);

  std::vector<int32_t> FKeys;
  std::vector<TEntry> FValues;
  // The first key of every block of SummaryStep keys: a search halves over
  // this small array, which stays in the processor's cache, and then reads
  // one block of keys, rather than meeting a cold line of a large list at
  // each of its last halving steps.
  std::vector<int32_t> FSummary;
  int32_t FAllocItemCount = 0;
  TADLPageArrayGrowth FGrowth;
};

}  // namespace adl
