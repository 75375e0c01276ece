#include "engine/core/collections/containers.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {
namespace {

struct SteppingSearchResult {
  bool Found;
  int64_t Pos;  // where the search stopped; may lie one past either end
};

// The stepping search over a sorted range of `count` items. compareAt(pos)
// says how the item at pos stands to the key: < 0 smaller, 0 equal, > 0
// greater. The step halves down to 1; once at 1, the search gives up after
// the direction has turned twice and would turn again.
template <typename CompareAt>
SteppingSearchResult SteppingSearch(int64_t count, CompareAt compareAt) {
  if (count == 0) return {false, -1};
  enum Direction { None, Down, Up };
  int64_t pos = count / 2;
  int64_t step = count / 2;
  Direction previous = None;
  int32_t turns = 0;
  for (;;) {
    step = std::max<int64_t>(1, step / 2);
    int32_t c = compareAt(pos);
    if (c == 0) return {true, pos};
    Direction direction = c > 0 ? Down : Up;
    pos += direction == Down ? -step : step;
    if (step == 1 && (pos < 0 || pos > count - 1)) return {false, pos};
    pos = std::clamp<int64_t>(pos, 0, count - 1);
    if (step == 1 && turns > 1) {
      c = compareAt(pos);
      if (c != 0 && (c > 0 ? Down : Up) != direction) return {false, pos};
    } else if (step == 1 && previous != None && direction != previous) {
      ++turns;
    }
    previous = direction;
  }
}

template <typename T>
int32_t IntOrder(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int32_t TADLRecordIDArray::CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) const {
  if (FInMemory) return IntOrder(recordID1.PageNo, recordID2.PageNo);
  if (FTemporary) {
    // The 6 bytes as one little-endian number: PageItemNo is the high part.
    auto key = [](const TADLRecordID& id) {
      return (static_cast<uint64_t>(id.PageItemNo) << 32) | static_cast<uint32_t>(id.PageNo);
    };
    return IntOrder(key(recordID1), key(recordID2));
  }
  int32_t c = IntOrder(recordID1.PageNo, recordID2.PageNo);
  return c != 0 ? c : IntOrder(recordID1.PageItemNo, recordID2.PageItemNo);
}

void TADLRecordIDArray::Sort() {
  if (ItemCount >= 2) QuickSort(0, ItemCount - 1);
  FSorted = true;
}

void TADLRecordIDArray::QuickSort(int32_t lo, int32_t hi) {
  int32_t i = lo;
  int32_t j = hi;
  const TADLRecordID pivot = Item(lo + (hi - lo) / 2);
  do {
    while (CompareRecordID(Item(i), pivot) < 0 && i < hi) ++i;
    while (CompareRecordID(Item(j), pivot) > 0 && j > 0) --j;
    if (i <= j) {
      const TADLRecordID x = Item(i);
      SetItem(i, Item(j));
      SetItem(j, x);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) {
    if (j == hi) throw EADLException(11329, msg::SRecordIDSortError, {j, i, hi, lo, ItemCount});
    QuickSort(lo, j);
  }
  if (i < hi) QuickSort(i, hi);
}

int32_t TADLRecordIDArray::FindRecordByID(const TADLRecordID& recordID) const {
  if (FSorted && ItemCount > 10) {
    SteppingSearchResult r =
        SteppingSearch(ItemCount, [&](int64_t pos) { return CompareRecordID(Item(static_cast<int32_t>(pos)), recordID); });
    return r.Found ? static_cast<int32_t>(r.Pos) : -1;
  }
  for (int32_t i = 0; i < ItemCount; ++i)
    if (Item(i) == recordID) return i;
  return -1;
}

void TADLRecordIDArray::SetSize(int32_t newSize) {
  Resize(NextAllocCount<int32_t, int32_t>(newSize, ItemCount, AllocItemCount, AllocBy, deAllocBy, MaxAllocBy));
  ItemCount = newSize;
}

void TADLRecordIDArray::Insert(int32_t itemNo, const TADLRecordID& value) {
  if (itemNo < 0) rtl::RaiseRangeError();
  if (itemNo >= ItemCount) return Append(value);
  GrowTo(ItemCount + 1);
  uint8_t* at = FItems.get() + std::size_t(itemNo) * ItemSize;
  std::memmove(at + ItemSize, at, std::size_t(ItemCount - 1 - itemNo) * ItemSize);
  SetItem(itemNo, value);
}

void TADLRecordIDArray::Delete(int32_t itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount) rtl::RaiseRangeError();
  uint8_t* at = FItems.get() + std::size_t(itemNo) * ItemSize;
  std::memmove(at, at + ItemSize, std::size_t(ItemCount - 1 - itemNo) * ItemSize);
  --ItemCount;
}

// realloc keeps the items and, for a large block, often its place.
void TADLRecordIDArray::Resize(int32_t allocItemCount) {
  if (allocItemCount < 0) rtl::RaiseRangeError();
  if (allocItemCount == 0) {
    FItems.reset();
  } else if (allocItemCount != AllocItemCount) {
    auto* p = static_cast<uint8_t*>(std::realloc(FItems.get(), std::size_t(allocItemCount) * ItemSize));
    if (p == nullptr) throw std::bad_alloc();
    (void)FItems.release();
    FItems.reset(p);
  }
  AllocItemCount = allocItemCount;
}

void TADLCompressedStreamBlockHeadersArray::SetSize(int64_t newSize) {
  Resize(NextAllocCount<int64_t, int64_t>(newSize, ItemCount, AllocItemCount, AllocBy, DeAllocBy, MaxAllocBy));
  ItemCount = newSize;
}

void TADLCompressedStreamBlockHeadersArray::AppendItem(const TADLCompressedStreamBlockHeader& value, int64_t pos) {
  ++ItemCount;
  Resize(NextAllocCount<int64_t, int64_t>(ItemCount, ItemCount, AllocItemCount, AllocBy, DeAllocBy, MaxAllocBy));
  Items[ItemCount - 1] = value;
  Positions[ItemCount - 1] = pos;
}

void TADLCompressedStreamBlockHeadersArray::Resize(int64_t allocItemCount) {
  Items.resize(static_cast<std::size_t>(allocItemCount));
  Positions.resize(static_cast<std::size_t>(allocItemCount));
  if (allocItemCount < AllocItemCount) {
    Items.shrink_to_fit();
    Positions.shrink_to_fit();
  }
  AllocItemCount = allocItemCount;
}

int32_t TADLCompressedStreamBlockHeadersArray::FindPosition(int64_t pos) const {
  if (ItemCount == 0) return 0;
  SteppingSearchResult r =
      SteppingSearch(ItemCount, [&](int64_t i) { return IntOrder(Positions[i], pos); });
  int64_t block = std::min(r.Pos, ItemCount - 1);
  if (block >= 0 && Positions[block] > pos) --block;
  return static_cast<int32_t>(std::max<int64_t>(block, 0));
}

}  // namespace adl
