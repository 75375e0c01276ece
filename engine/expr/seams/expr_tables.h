// TADLExprTableFactory: the tables that expression nodes open through the
// dataset components. An aggregate over DISTINCT values, GROUP_CONCAT and
// STDDEV keep a group's values in a temporary value table; LASTAUTOINC reads
// a table's last auto-increment value through a read-only table. A service
// of the registry (engine/core/services/registry.h) that the dataset
// components register at engine start; unregistered, ExprTableFactory
// raises 10919 "Error - cannot create cursor", as the dataset does when it
// can make no cursor for a table.
//
// Each table object belongs to the node that asked for it and closes (a
// value table: and drops) its table when it goes. One thread at a time uses
// a table object.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/value/field_types.h"

namespace adl {

class TADLVariant;

// A temporary table of one column "Expr" with one non-unique index "Index"
// on it, which orders the records and decides which values are equal: the
// engine's collation, case-sensitive, ascending or descending as created.
class TADLValueTable {
public:
  virtual ~TADLValueTable() = default;

  // Searches value in the index (SetKey, "Expr" := value, GotoKey): true,
  // positioned on a record holding an equal value, when there is one.
  virtual bool GotoKey(const TADLVariant& value) = 0;
  // Adds a record holding value (Insert, "Expr" := value, Post).
  virtual void Insert(const TADLVariant& value) = 0;
  // Walks the records in index order; equal values come in the table
  // engine's order.
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  // The current record's "Expr" into value, converted to the column's
  // storage type; a copy that stays valid after the table moves.
  virtual void GetValue(TADLVariant& value) = 0;
};

// A read-only dataset open on one table.
class TADLReadOnlyTable {
public:
  virtual ~TADLReadOnlyTable() = default;

  // The declared type of the column of that name (found as the field
  // definitions find it, ignoring case); false when the table has none.
  virtual bool FindField(std::u16string_view name, TADLAdvancedFieldType& dataType) = 0;
  // The last auto-increment value handed out for the column, read anew on
  // every call.
  virtual int64_t LastAutoincValue(std::u16string_view fieldName) = 0;
};

class TADLExprTableFactory {
public:
  virtual ~TADLExprTableFactory() = default;

  // A new value table, created and open, in the calling thread's temporary
  // database under a name of its own (GenerateUniqueName with the prefix
  // "TEMPORARY_TABLE_", drawn again while a table of that name exists); its
  // column has the declared type and size. Creation failures pass through.
  virtual std::unique_ptr<TADLValueTable> CreateValueTable(TADLAdvancedFieldType dataType, int32_t size,
                                                           bool descending) = 0;
  // The table opened read-only in the named session and database (the
  // session's default database when databaseName is empty; the memory
  // database with inMemory). Opening failures pass through.
  virtual std::unique_ptr<TADLReadOnlyTable> OpenReadOnlyTable(std::string_view sessionName,
                                                               std::string_view databaseName,
                                                               std::u16string_view tableName, bool inMemory) = 0;
};

// The factory registered in the services registry (TADLServices, by the
// dataset components at engine start; tests use TADLScopedService); 10919
// when none is.
TADLExprTableFactory& ExprTableFactory();

}  // namespace adl
