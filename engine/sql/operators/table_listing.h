// The table listing that GET TABLES and a FROM item named "TABLES" read: one
// row per table of a database, sorted by name, in a temporary table of eight
// columns ("Table Name", "Creation Date", "Last Modification Date", "Last
// Operation", and "Status", "State", "MetaData State" as 4, 8 and 2
// upper-case hexadecimal digits, "Comment"). Its ORDER BY is an index of
// its own, "OrderByIndex", always case-insensitive.
#pragma once

#include <span>

#include "engine/sql/operators/sort_specification.h"

namespace adl {

class TADLTable;

// Lists the tables of the database table names (its own, or one opened for
// the call) into table itself, which becomes a temporary table, created and
// open, standing on its first row. table must be closed.
void BuildTableListing(TADLTable& table);

// Adds "OrderByIndex" over the items (column names; a column number names
// the listing's column of that number) unless the listing has it, and reads
// through it.
void OrderTableListing(TADLTable& table, std::span<const TADLSortSpecification> orderBySpecs);

}  // namespace adl
