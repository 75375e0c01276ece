/*
 * Keeps a vector sorted and free of duplicates by inserting at the lower bound, an order the
 * searches in Contains and Delete depend on.
 */
#include "engine/table/cache/page_number_set.h"

#include <algorithm>
#include <functional>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/page/page_arrays.h"
#include "rtl/base/assert.h"

namespace adl {

bool TADLPageNumberSet::Contains(int32_t pageNo) const {
  return std::binary_search(FNumbers.begin(), FNumbers.end(), pageNo);
}

void TADLPageNumberSet::Insert(int32_t pageNo, bool insertIfNotExist) {
  if (FNumbers.empty() || FNumbers.back() < pageNo) {
    FNumbers.push_back(pageNo);
    return;
  }
  const auto at = std::lower_bound(FNumbers.begin(), FNumbers.end(), pageNo);
  // Dereferencing needs no end check: the append path took every number above the last, so an
  // element not less than pageNo exists.
  if (*at == pageNo) {
    if (insertIfNotExist) return;
    throw EADLException(11812, msg::SPageAlreadyExists, {pageNo, static_cast<int32_t>(at - FNumbers.begin())});
  }
  FNumbers.insert(at, pageNo);
}

void TADLPageNumberSet::Delete(int32_t pageNo) {
  const auto at = std::lower_bound(FNumbers.begin(), FNumbers.end(), pageNo);
  // An unlisted number is ignored; without the equality test its next larger neighbour would be
  // erased.
  if (at != FNumbers.end() && *at == pageNo) FNumbers.erase(at);
}

void TADLPageNumberSet::AppendTo(TADLPageArray& pages) const {
  int32_t pos = pages.Count();
  // Grown once up front: with 3 pages present and 2 numbers here, slots 3 and 4 are filled.
  pages.SetSize(pos + Count());
  for (int32_t pageNo : FNumbers) pages.SetItem(pos++, pageNo);
}

void TADLPageNumberSet::CheckInvariants() const {
  // greater_equal also catches equal neighbours, so 4, 4 fails as 5, 4 does.
  ADL_ASSERT(std::adjacent_find(FNumbers.begin(), FNumbers.end(), std::greater_equal<int32_t>()) == FNumbers.end());
}

}  // namespace adl
