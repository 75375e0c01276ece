// The engine's growable arrays.
//
// All share one allocation policy: growing past the allocation first doubles
// the step AllocBy (up to MaxAllocBy) and allocates that much more, or
// exactly what is asked when that is more; shrinking with SetSize gives
// memory back only when more than deAllocBy slots would be spare (deAllocBy
// doubles each time). Append, Insert and Delete never shrink. The storage
// always holds AllocItemCount slots, of which ItemCount are in use.
// TADLList (pointers) has a capacity rule of its own.
//
// TADLRecordIDArray orders record ids by the kind of table they belong to
// and finds them by a linear scan or, when sorted and longer than 10, by a
// stepping search; TADLCompressedStreamBlockHeadersArray finds the block
// that holds a stream position.
//
// None of these lock: each is used by one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/record/record_id.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/exceptions.h"

namespace adl {

// The allocated count after the count changes from `count` to `newCount`.
template <typename TCount, typename TStep>
TCount NextAllocCount(TCount newCount, TCount count, TCount allocated, TStep& allocBy, TStep& deAllocBy,
                      TStep maxAllocBy) {
  if (newCount == 0) return 0;
  if (newCount > allocated) {
    allocBy = std::min<TStep>(2 * allocBy, maxAllocBy);
    return allocated + allocBy > newCount ? allocated + allocBy : newCount;
  }
  if (newCount < count && allocated - newCount > deAllocBy) {
    deAllocBy = std::min<TStep>(2 * deAllocBy, maxAllocBy);
    return newCount;
  }
  return allocated;
}

template <typename T, typename TCount>
class TADLGrowableArray {
public:
  TADLGrowableArray(TCount size, int32_t defaultAllocBy, int32_t maximumAllocBy)
      : AllocBy(defaultAllocBy), deAllocBy(defaultAllocBy), MaxAllocBy(maximumAllocBy) {
    SetSize(size);
  }

  std::vector<T> Items;
  TCount ItemCount = 0;
  int32_t AllocBy;
  int32_t deAllocBy;
  int32_t MaxAllocBy;
  TCount AllocItemCount = 0;

  void SetSize(TCount newSize) {
    Resize(NextAllocCount<TCount, int32_t>(newSize, ItemCount, AllocItemCount, AllocBy, deAllocBy, MaxAllocBy));
    ItemCount = newSize;
  }
  // Storage of newAllocItemCount slots, both steps min(MaxAllocBy, it).
  void Realloc(TCount newItemCount, TCount newAllocItemCount) {
    Resize(newAllocItemCount);
    AllocBy = deAllocBy = static_cast<int32_t>(std::min<TCount>(MaxAllocBy, newAllocItemCount));
    ItemCount = newItemCount;
  }
  void Assign(const TADLGrowableArray& v) {
    SetSize(v.ItemCount);
    std::copy_n(v.Items.begin(), v.ItemCount, Items.begin());
  }
  void Append(const T& value) {
    GrowTo(ItemCount + 1);
    Items[ItemCount - 1] = value;
  }
  // Inserts before itemNo; an itemNo at or past the end appends.
  void Insert(TCount itemNo, const T& value) {
    if (itemNo < 0) rtl::RaiseRangeError();
    if (itemNo >= ItemCount) {
      Append(value);
      return;
    }
    GrowTo(ItemCount + 1);
    std::copy_backward(Items.begin() + itemNo, Items.begin() + ItemCount - 1, Items.begin() + ItemCount);
    Items[itemNo] = value;
  }
  void Delete(TCount itemNo) {
    CheckIndex(itemNo);
    std::copy(Items.begin() + itemNo + 1, Items.begin() + ItemCount, Items.begin() + itemNo);
    --ItemCount;
  }

protected:
  void CheckIndex(TCount itemNo) const {
    if (itemNo < 0 || itemNo >= ItemCount) rtl::RaiseRangeError();
  }

private:
  void Resize(TCount allocItemCount) {
    Items.resize(static_cast<std::size_t>(allocItemCount));
    if (allocItemCount < AllocItemCount) Items.shrink_to_fit();
    AllocItemCount = allocItemCount;
  }
  // Count first, then the policy with the new count: grows, never shrinks.
  void GrowTo(TCount newCount) {
    ItemCount = newCount;
    Resize(NextAllocCount<TCount, int32_t>(newCount, newCount, AllocItemCount, AllocBy, deAllocBy, MaxAllocBy));
  }
};

// Arrays of numbers, with searching by value.
template <typename T, typename TCount>
class TADLValueArray : public TADLGrowableArray<T, TCount> {
  using Base = TADLGrowableArray<T, TCount>;

public:
  using Base::Base;

  TCount IndexOf(T value) const {
    auto end = this->Items.begin() + this->ItemCount;
    auto it = std::find(this->Items.begin(), end, value);
    return it == end ? -1 : static_cast<TCount>(it - this->Items.begin());
  }
  bool IsValueExists(T value) const { return IndexOf(value) >= 0; }
  void Remove(T value) {
    TCount i = IndexOf(value);
    if (i >= 0) this->Delete(i);
  }
  // Appends unless present; true when it appended.
  bool Add(T value) {
    if (IsValueExists(value)) return false;
    this->Append(value);
    return true;
  }
  // Neighbours swap; otherwise an item moved down lands at newItemNo and an
  // item moved up at newItemNo - 1.
  void MoveTo(TCount itemNo, TCount newItemNo) {
    this->CheckIndex(itemNo);
    if (newItemNo == itemNo + 1 || newItemNo == itemNo - 1) {
      this->CheckIndex(newItemNo);
      std::swap(this->Items[itemNo], this->Items[newItemNo]);
      return;
    }
    T value = this->Items[itemNo];
    this->Delete(itemNo);
    this->Insert(newItemNo < itemNo ? newItemNo : newItemNo - 1, value);
  }
  // Copies iCount items from itemNo into ar (sized to iCount).
  void CopyTo(std::vector<T>& ar, TCount itemNo, TCount iCount) const {
    if (itemNo < 0 || iCount < 0 || itemNo + iCount > this->ItemCount) rtl::RaiseRangeError();
    ar.assign(this->Items.begin() + itemNo, this->Items.begin() + itemNo + iCount);
  }
};

using TADLIntegerArray = TADLValueArray<int32_t, int32_t>;
using TADLInt64Array = TADLValueArray<int64_t, int64_t>;

// The ids are packed in their 6-byte form (PageNo, then PageItemNo, in the
// little-endian order they are stored in) in one block grown in place with
// realloc: a cursor's visible records may count millions, and the padding
// of TADLRecordID and a vector's spare capacity would take a third more.
class TADLRecordIDArray {
public:
  static constexpr std::size_t ItemSize = TADLRecordID::StoredSize;

  TADLRecordIDArray(int32_t size, int32_t defaultAllocBy, int32_t maximumAllocBy)
      : AllocBy(defaultAllocBy), deAllocBy(defaultAllocBy), MaxAllocBy(maximumAllocBy) {
    SetSize(size);
  }

  int32_t ItemCount = 0;
  int32_t AllocBy;
  int32_t deAllocBy;
  int32_t MaxAllocBy;
  int32_t AllocItemCount = 0;

  TADLRecordID Item(int32_t itemNo) const {
    const uint8_t* p = FItems.get() + std::size_t(itemNo) * ItemSize;
    return {rtl::GetLE<int32_t>(p), rtl::GetLE<uint16_t>(p + 4)};
  }
  void SetItem(int32_t itemNo, const TADLRecordID& value) {
    uint8_t* p = FItems.get() + std::size_t(itemNo) * ItemSize;
    rtl::PutLE(p, value.PageNo);
    rtl::PutLE(p + 4, value.PageItemNo);
  }
  // The growth policy of the growable arrays.
  void SetSize(int32_t newSize);
  void Append(const TADLRecordID& value) {
    GrowTo(ItemCount + 1);
    SetItem(ItemCount - 1, value);
  }
  // Inserts before itemNo; an itemNo at or past the end appends.
  void Insert(int32_t itemNo, const TADLRecordID& value);
  // Range check error outside 0 .. ItemCount - 1.
  void Delete(int32_t itemNo);

  // Whether the items are in CompareRecordID order; Append and Insert leave
  // it as it is, the owner clears it when it appends out of order.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value) { FSorted = value; }
  // The kind of table the ids belong to, which chooses their order.
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value) { FInMemory = value; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }
  // The largest id appended while sorted; kept by the owner.
  TADLRecordID MaxRecordID() const { return FMaxRecordID; }
  void SetMaxRecordID(const TADLRecordID& value) { FMaxRecordID = value; }

  // -1, 0 or 1. Memory tables: by PageNo alone. Temporary tables: by
  // PageItemNo, then PageNo unsigned. Disk tables: by PageNo, then PageItemNo.
  int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) const;
  // Quicksort by CompareRecordID (11329 should a partition make no
  // progress); Sorted afterwards.
  void Sort();
  // The position of recordID, or -1.
  int32_t FindRecordByID(const TADLRecordID& recordID) const;

private:
  struct TFree {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
  };

  void Resize(int32_t allocItemCount);
  void GrowTo(int32_t newCount) {
    ItemCount = newCount;
    if (newCount > AllocItemCount)
      Resize(NextAllocCount<int32_t, int32_t>(newCount, newCount, AllocItemCount, AllocBy, deAllocBy, MaxAllocBy));
  }
  void QuickSort(int32_t lo, int32_t hi);

  std::unique_ptr<uint8_t, TFree> FItems;
  bool FSorted = true;
  bool FInMemory = false;
  bool FTemporary = false;
  TADLRecordID FMaxRecordID;
};

// The head of one block of a compressed BLOB stream (20 bytes when stored).
struct TADLCompressedStreamBlockHeader {
  int32_t CompressedSize = 0;
  int32_t UncompressedSize = 0;
  uint32_t Crc32 = 0;
  int64_t OffsetToNextHeader = 0;
};

class TADLCompressedStreamBlockHeadersArray {
public:
  TADLCompressedStreamBlockHeadersArray() = default;

  int64_t AllocBy = 10;
  int64_t DeAllocBy = 10;
  int64_t MaxAllocBy = 10000;
  int64_t AllocItemCount = 0;
  std::vector<TADLCompressedStreamBlockHeader> Items;
  // Where each block's header starts in the host stream, ascending.
  std::vector<int64_t> Positions;
  int64_t ItemCount = 0;

  void SetSize(int64_t newSize);
  void AppendItem(const TADLCompressedStreamBlockHeader& value, int64_t pos);
  // The last block starting at or before pos: the first block for a pos
  // before every start, the last for a pos past the end; 0 when empty.
  int32_t FindPosition(int64_t pos) const;

private:
  void Resize(int64_t allocItemCount);
};

}  // namespace adl
