// TADLSortSpecification: one ORDER BY item as the parser hands it to the
// operators: a column by name (ColumnNumber -1) or by its 1-based position
// among the result columns.
#pragma once

#include <cstdint>
#include <string>

namespace adl {

struct TADLSortSpecification {
  std::u16string TableName;
  std::u16string ColumnName;
  int32_t ColumnNumber = -1;
  bool Descending = false;
  bool CaseInsensitive = false;
};

}  // namespace adl
