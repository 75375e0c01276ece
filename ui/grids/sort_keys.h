// Local sorting of a grid's rows: one value per record, compared the way
// the engine orders them (texts by the runtime's ICU collation, through
// their collation keys computed once per record; numbers, dates and
// Booleans by value), NULL before every value; the permutation is stable,
// so equal values keep the dataset's order.
#pragma once

#include <string>
#include <vector>

namespace rtl {
class TField;
}

namespace ui {

struct TSortKey {
  bool Null = true;
  bool IsText = false;
  double Number = 0;
  std::string TextKey;  // the text's collation key (rtl::WideSortKey)
};

// The current value of `field` as a key.
TSortKey SortKeyOf(rtl::TField& field);
int CompareSortKeys(const TSortKey& a, const TSortKey& b);
// Display row -> index into `keys`; descending reverses the comparison only,
// so ties keep their order in both directions.
std::vector<int> StablePermutation(const std::vector<TSortKey>& keys, bool descending);

}  // namespace ui
