// The rows of an operator's result as texts, fields joined by "|" and NULL
// written "NULL", in the dataset's order or sorted.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"

namespace adl::test {

inline std::vector<std::string> ResultRows(TADLDataSet& dataset, bool sorted) {
  std::vector<std::string> rows;
  TADLVariant value;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::string row;
    for (int32_t i = 0; i < dataset.FieldCount(); ++i) {
      dataset.GetFieldValue(value, i, false, true);
      row += (i > 0 ? "|" : "") + (value.IsNull() ? std::string("NULL") : value.AsString());
    }
    rows.push_back(row);
  }
  if (sorted) std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace adl::test
