/*
 * Sorts table entries by name with an in-place quicksort that compares against a pivot tracked by
 * index rather than copied out.
 */
#include "engine/core/meta/table_info.h"

#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/text/strings.h"
#include "engine/core/error/messages.h"

namespace adl {
namespace {

int32_t CompareNames(const TADLTableInfo& a, const TADLTableInfo& b) {
  return ADLWideCompareStr(a.TableName, b.TableName, false);
}

}  // namespace

void QuickSortTableInfoArray(TADLTableInfoArray& items, int32_t l, int32_t r) {
  const auto itemCount = static_cast<int32_t>(items.size());
  // Recurse into the left part, loop over the right one; the pivot's index
  // follows it through the swaps.
  while (l < r) {
    int32_t i = l;
    int32_t j = r;
    int32_t p = l + (r - l) / 2;
    do {
      while (CompareNames(items[i], items[p]) < 0) ++i;
      while (CompareNames(items[j], items[p]) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(items[i], items[j]);
        // items[p] is read afresh by each comparison, so without this step the scans would go on
        // against a different name.
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // Both remaining ranges, l..j and i..r, must be smaller than l..r, or the recursion or the
    // loop might never end. For names b, a the swap leaves i = 1 and j = 0, which passes.
    if (j >= r || i <= l)
      throw EADLException(12131, msg::STableInfoSortError, {i, j, l, r, itemCount});
    if (l < j) QuickSortTableInfoArray(items, l, j);
    l = i;
  }
}

}  // namespace adl
