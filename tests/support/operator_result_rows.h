// The rows of an operator's result as texts, fields joined by "|" and NULL
// written "NULL", in the dataset's order or sorted (or its current row); as values; and its column
// names.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"

namespace adl::test {

// The dataset's current row.
inline std::string CurrentResultRow(TADLDataSet& dataset) {
  TADLVariant value;
  std::string row;
  for (int32_t i = 0; i < dataset.FieldCount(); ++i) {
    dataset.GetFieldValue(value, i, false, true);
    if (i > 0) row += '|';
    row += value.IsNull() ? std::string("NULL") : value.AsString();
  }
  return row;
}

inline std::vector<std::string> ResultRows(TADLDataSet& dataset, bool sorted) {
  std::vector<std::string> rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) rows.push_back(CurrentResultRow(dataset));
  if (sorted) std::sort(rows.begin(), rows.end());
  return rows;
}

// The same rows as the SQLite runner gives them (sql_differential.h's
// TSQLRows): NULL as no value.
inline std::vector<std::vector<std::optional<std::string>>> ResultValueRows(TADLDataSet& dataset) {
  std::vector<std::vector<std::optional<std::string>>> rows;
  TADLVariant value;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::vector<std::optional<std::string>> row;
    for (int32_t i = 0; i < dataset.FieldCount(); ++i) {
      dataset.GetFieldValue(value, i, false, false);
      row.push_back(value.IsNull() ? std::nullopt : std::optional<std::string>(value.AsString()));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::vector<std::u16string> ResultColumnNames(TADLDataSet& dataset) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < dataset.FieldCount(); ++i) names.push_back(dataset.FieldByNumber(i + 1)->FieldName());
  return names;
}

}  // namespace adl::test
