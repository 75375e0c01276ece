// What a provider needs to know of a query's SQL text without running it:
// the one table the statement reads or changes, and the order its ORDER BY
// gives the rows. A small scan of its own (words, quoted names, literals,
// comments, parentheses): it understands the shape of a statement, not its
// meaning, and answers "unknown" for anything it cannot be sure of.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rtl/db/defs/index_defs.h"

namespace rtl {

class TDataSet;

// The table of SELECT ... FROM t [[AS] alias] (only when FROM names exactly
// one table, not a join, a list or a sub-query), INSERT [INTO] t, UPDATE t
// and DELETE [FROM] t; '' for anything else. A qualified name keeps its
// parts joined by "."; quotes and brackets are taken off.
std::u16string GetTableNameFromSQL(std::u16string_view sql);

// The ORDER BY list of the statement's outer level as an unnamed index
// definition: its field names joined by ";" (a qualified name by its last
// part, a column number by the name of dataSet's field at that position),
// those ordered DESC also in DescFields. nullptr without ORDER BY, or when
// an item is an expression or a number dataSet cannot name.
std::unique_ptr<TIndexDef> GetIndexForOrderBy(std::u16string_view sql, TDataSet* dataSet);

}  // namespace rtl
