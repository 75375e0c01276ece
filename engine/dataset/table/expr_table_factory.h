// The tables expression nodes open, made of table components: the value
// tables of aggregates over DISTINCT values, GROUP_CONCAT and STDDEV, and
// the read-only tables of LASTAUTOINC (engine/expr/seams/expr_tables.h).
//
// A value table is a temporary table of the calling thread, created through
// a TADLTable (one column "Expr", one non-unique index "Index" on it) and
// then read and filled through the table's cursor directly: an aggregate
// asks once per row, and the dataset's record buffers and states would only
// copy each value twice more. Closing the table drops it, as the last
// cursor of a temporary table does.
//
// RegisterExprTableFactory puts the factory into the services registry at
// engine start; UnregisterExprTableFactory takes it out again at the stop.
#pragma once

#include "engine/expr/seams/expr_tables.h"

namespace adl {

class TADLTableExprTables : public TADLExprTableFactory {
public:
  std::unique_ptr<TADLValueTable> CreateValueTable(TADLAdvancedFieldType dataType, int32_t size,
                                                   bool descending) override;
  std::unique_ptr<TADLReadOnlyTable> OpenReadOnlyTable(std::string_view sessionName, std::string_view databaseName,
                                                       std::u16string_view tableName, bool inMemory) override;
};

void RegisterExprTableFactory();
void UnregisterExprTableFactory();

}  // namespace adl
