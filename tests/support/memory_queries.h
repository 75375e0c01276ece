// Statements run through query components on the built-in memory database,
// and tables filled row by row from texts, for the tests that run SQL
// end to end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"

namespace adl::test {

// A statement without a result (DDL), run to its end.
inline void RunMemorySQL(std::u16string_view sql) {
  TADLQuery query(nullptr);
  query.SetInMemory(true);
  query.SQL().SetText(sql);
  query.ExecSQL();
}

// The open query of a statement with a result, live when asked.
inline std::unique_ptr<TADLQuery> OpenMemoryQuery(std::u16string_view sql, bool requestLive = false) {
  auto query = std::make_unique<TADLQuery>(nullptr);
  query->SetInMemory(true);
  query->SetRequestLive(requestLive);
  query->SQL().SetText(sql);
  query->Open();
  return query;
}

// Appends one row per entry of rows to an open table: the texts go to the
// columns in order through setField, by default as strings with "NULL"
// leaving a column empty.
using TFieldSetter = std::function<void(rtl::TField& field, const std::string& text)>;
inline void FillTable(TADLTable& table, const std::vector<std::vector<std::string>>& rows,
                      const TFieldSetter& setField = {}) {
  for (const auto& row : rows) {
    table.Append();
    for (std::size_t c = 0; c < row.size(); ++c) {
      rtl::TField& field = *table.FieldByNumber(static_cast<int>(c) + 1);
      if (setField)
        setField(field, row[c]);
      else if (row[c] != "NULL")
        field.SetAsString(rtl::AnsiToWide(row[c]));
    }
    table.Post();
  }
}

// The same for a table of the memory database.
inline void FillMemoryTable(std::u16string_view name, const std::vector<std::vector<std::string>>& rows,
                            const TFieldSetter& setField = {}) {
  TADLTable table(nullptr);
  table.SetInMemory(true);
  table.SetTableName(name);
  table.Open();
  FillTable(table, rows, setField);
}

}  // namespace adl::test
