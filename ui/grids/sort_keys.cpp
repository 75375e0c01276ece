#include "ui/grids/sort_keys.h"

#include <algorithm>
#include <numeric>

#include "rtl/db/field/field.h"
#include "rtl/text/text_case.h"

namespace ui {

TSortKey SortKeyOf(rtl::TField& field) {
  TSortKey key;
  if (field.IsNull()) return key;
  key.Null = false;
  switch (field.DataType()) {
    case rtl::ftSmallint: case rtl::ftInteger: case rtl::ftWord: case rtl::ftAutoInc:
    case rtl::ftLargeint:
      key.Number = static_cast<double>(field.AsLargeInt());
      break;
    case rtl::ftFloat: case rtl::ftCurrency: case rtl::ftBCD:
      key.Number = field.AsFloat();
      break;
    case rtl::ftDate: case rtl::ftTime: case rtl::ftDateTime:
      key.Number = field.AsDateTime();
      break;
    case rtl::ftBoolean:
      key.Number = field.AsBoolean() ? 1 : 0;
      break;
    default:
      key.IsText = true;
      key.TextKey = rtl::WideSortKey(field.AsString());
  }
  return key;
}

int CompareSortKeys(const TSortKey& a, const TSortKey& b) {
  if (a.Null || b.Null) return int(b.Null) - int(a.Null);
  if (a.IsText && b.IsText) return a.TextKey.compare(b.TextKey);
  return a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
}

std::vector<int> StablePermutation(const std::vector<TSortKey>& keys, bool descending) {
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const int c = CompareSortKeys(keys[std::size_t(x)], keys[std::size_t(y)]);
    return descending ? c > 0 : c < 0;
  });
  return order;
}

}  // namespace ui
