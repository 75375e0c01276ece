/*
 * Stores pointers in a vector whose size is the capacity, with a separate count marking the slots
 * in use. Adding, deleting and recounting all go through SetCapacity, which treats its argument as
 * a request and picks the real size from the two adaptive steps. Emptying the list releases the
 * storage but leaves both steps as they have become.
 */
#include "engine/core/collections/pointer_list.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

TADLList::TADLList(int32_t size, int32_t defaultAllocBy, int32_t maximumAllocBy)
    : FDeAllocBy(defaultAllocBy), FAllocBy(defaultAllocBy), FMaxAllocBy(maximumAllocBy) {
  SetCount(0);
  SetCapacity(size);
}

void* TADLList::GetItem(int32_t index) const {
  if (index < 0 || index >= FCount) throw EADLException(11611, msg::SInvalidIndexCount, {index, FCount});
  return FItems[index];
}

void TADLList::SetItem(int32_t index, void* item) {
  if (index < 0 || index >= FCount) throw EADLException(11610, msg::SInvalidIndexCount, {index, FCount});
  FItems[index] = item;
}

void TADLList::SetCount(int32_t value) {
  if (value < 0) throw EADLException(11613, msg::SInvalidCapacity, {value});
  if (value == 0) {
    SetCapacity(0);
    return;
  }
  if (value > FCapacity) SetCapacity(value);
  // Growing clears slots that may still hold pointers from an earlier, larger count; when
  // shrinking, min makes the range empty.
  std::fill(FItems.begin() + std::min(FCount, value), FItems.begin() + value, nullptr);
  FCount = value;
}

void TADLList::SetCapacity(int32_t value) {
  // A capacity below the count would leave items outside the storage.
  if (value < 0 || (value > 0 && value < FCount)) throw EADLException(11613, msg::SInvalidCapacity, {value});
  if (value == 0) {
    FCount = 0;
    FCapacity = 0;
    FItems.clear();
    FItems.shrink_to_fit();
    return;
  }
  if (value > FCapacity) {
    // The step doubles before its use: starting at 10 with a maximum of 100, single adds take the
    // capacity from 0 to 20, 60, 140 and 240.
    FAllocBy = std::min(2 * FAllocBy, FMaxAllocBy);
    FCapacity = std::max(FCapacity + FAllocBy, value);
  } else if (FCapacity - value > FDeAllocBy) {
    // At most one step is released per call, and the result stays above value: capacity 60,
    // request 45 and step 10 give 50, and the next step is 20.
    FCapacity -= FDeAllocBy;
    FDeAllocBy = std::min(2 * FDeAllocBy, FMaxAllocBy);
  }
  FItems.resize(static_cast<std::size_t>(FCapacity));
}

void TADLList::Clear() { SetCapacity(0); }

int32_t TADLList::IndexOf(const void* item) const {
  // Slots past the count may hold stale pointers, so the search stops there; of duplicates the
  // first is found.
  auto end = FItems.begin() + FCount;
  auto it = std::find(FItems.begin(), end, item);
  return it == end ? -1 : static_cast<int32_t>(it - FItems.begin());
}

int32_t TADLList::Add(void* item) {
  if (FCount == FCapacity) SetCapacity(FCount + 1);
  FItems[FCount] = item;
  return FCount++;
}

void TADLList::Remove(const void* item) {
  int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
}

void TADLList::Delete(int32_t index) {
  if (index < 0 || index >= FCount) throw EADLException(11612, msg::SInvalidIndexCount, {index, FCount});
  if (FCount == 1) {
    SetCapacity(0);
    return;
  }
  std::copy(FItems.begin() + index + 1, FItems.begin() + FCount, FItems.begin() + index);
  // Lowered before the call, since SetCapacity refuses a value below the count.
  --FCount;
  SetCapacity(FCount);
}

}  // namespace adl
