// The rows of an operator's result as texts, fields joined by "|" and NULL
// written "NULL", in the dataset's order or sorted (or its current row); as values; its column
// names; the sorted ids a filtered table shows; and the check that the
// middle row's number and bookmark find it again.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"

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

// Row numbers count the rows as shown, and a bookmark finds its row again:
// checked on the middle one of rows, the dataset's rows in its order.
inline void ExpectMiddleRowFoundAgain(TADLDataSet& dataset, const std::vector<std::string>& rows) {
  const auto middle = static_cast<int>(rows.size() / 2);
  dataset.First();
  dataset.MoveBy(middle);
  EXPECT_EQ(dataset.RecNo(), middle + 1);
  const rtl::TBookmark mark = dataset.GetBookmark();
  dataset.Last();
  dataset.GotoBookmark(mark);
  EXPECT_EQ(CurrentResultRow(dataset), rows[static_cast<std::size_t>(middle)]);
}

// The "id" column of every row table shows once filter applies, sorted; the
// table is placed and named, and opened here.
inline std::vector<std::string> FilteredIds(TADLTable& table, const std::u16string& filter) {
  table.SetFilterText(filter);
  table.SetFiltered(true);
  table.Open();
  std::vector<std::string> ids;
  for (table.First(); !table.Eof(); table.Next()) ids.push_back(rtl::WideToUtf8(table.FieldByName(u"id")->AsString()));
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace adl::test
