// TADLPageNumberSet: the page numbers a modification took from the store, in
// ascending order, so that asking whether a number is new costs a binary
// search however large the change. The store hands out numbers mostly in
// ascending order, so that adding one is usually an append. Not
// synchronised; the cache that holds it guards it.
#pragma once

#include <cstdint>
#include <vector>

namespace adl {

class TADLPageArray;

class TADLPageNumberSet {
public:
  int32_t Count() const { return static_cast<int32_t>(FNumbers.size()); }
  bool Contains(int32_t pageNo) const;
  // Adds an unlisted number; a listed one raises 11812 unless
  // insertIfNotExist, when it is left as it is.
  void Insert(int32_t pageNo, bool insertIfNotExist = false);
  void Delete(int32_t pageNo);
  void Clear() { FNumbers.clear(); }
  // Appends every number to pages, in ascending order.
  void AppendTo(TADLPageArray& pages) const;

  // Strictly ascending.
  void CheckInvariants() const;

private:
  std::vector<int32_t> FNumbers;
};

}  // namespace adl
