// TADLList: the engine's list of pointers (the children of expression nodes
// and similar), owning none of them.
//
// Capacity grows by a step that doubles up to a maximum and shrinks, when
// items are deleted, by a release step that doubles likewise. Indexes are
// checked ("Invalid index %d, count = %d"). Not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace adl {

class TADLList {
public:
  TADLList(int32_t size, int32_t defaultAllocBy, int32_t maximumAllocBy);
  virtual ~TADLList() = default;
  TADLList(const TADLList&) = delete;
  TADLList& operator=(const TADLList&) = delete;

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  int32_t AllocBy() const { return FAllocBy; }
  int32_t DeAllocBy() const { return FDeAllocBy; }
  void* GetItem(int32_t index) const;  // 11611 outside 0..Count-1
  void SetItem(int32_t index, void* item);  // 11610

  // New slots are nullptr; 0 releases everything; 11613 when negative.
  virtual void SetCount(int32_t value);
  // 0 releases everything; 11613 for a negative value or one below Count.
  // Count is left as it is.
  virtual void SetCapacity(int32_t value);
  virtual void Clear();
  virtual int32_t IndexOf(const void* item) const;
  virtual int32_t Add(void* item);
  virtual void Remove(const void* item);
  virtual void Delete(int32_t index);  // 11612 outside 0..Count-1

private:
  std::vector<void*> FItems;  // FCapacity slots
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FDeAllocBy;
  int32_t FAllocBy;
  int32_t FMaxAllocBy;
};

}  // namespace adl
