// Storage cursors over the test storage (test_storage.h), registered as
// the storage-cursor service: the partner cursors that the constraint
// checks, key actions and foreign-key DDL open on related tables find their
// table in the test database by name and run the cursor operations those
// routines ask for through its table data.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/error/exception.h"
#include "engine/table/data/storage_cursors.h"
#include "support/test_storage.h"

namespace adl::test {

class TTestStorageCursor : public TTestCursor {
public:
  TTestStorageCursor(TADLBaseSession* session, std::u16string_view tableName, TTestDatabaseData& database)
      : TTestCursor(session, tableName), FDatabase(database) {}

  void OpenTableByFieldDefs(TADLFieldDefs*, TADLIndexDefs*, TADLConstraintDefs*) override {
    TADLTableData* table = FDatabase.FindTableData(*this);
    if (table == nullptr) throw EADLException(12434, u"Table '%s' does not exist", {TableName()});
    OpenOn(*table);
  }
  void InternalInitFieldDefs() override {}
  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode mode) override {
    return TableData()->GetRecordBuffer(*this, mode);
  }
  void DeleteConstraint(std::u16string_view name, bool cascade, bool fkPartialDelete) override {
    TableData()->DeleteConstraint(*this, name, cascade, fkPartialDelete);
  }
  void DeleteVisibleRecords() override { TableData()->DeleteVisibleRecords(*this); }
  void UpdateVisibleRecords(const TADLWideStringList& fieldNames, std::span<const TADLVariant* const> values,
                            bool skipFKCheck) override {
    TableData()->UpdateVisibleRecords(*this, fieldNames, values, skipFKCheck);
  }

private:
  TTestDatabaseData& FDatabase;
};

class TTestStorageCursors : public TADLStorageCursors {
public:
  explicit TTestStorageCursors(TTestDatabaseData& database) : FDatabase(database) {}

  int32_t Created = 0;

  std::unique_ptr<TADLCursor> CreateCursor(TADLBaseSession* session, bool /*inMemory*/,
                                           std::u16string_view tableName) override {
    ++Created;
    return std::make_unique<TTestStorageCursor>(session, tableName, FDatabase);
  }
  void OpenTable(TADLCursor& cursor, TADLIndexedTable& tableData) override {
    static_cast<TTestCursor&>(cursor).OpenOn(static_cast<TADLTableData&>(tableData));
  }
  TADLIndexedTable* TableData(const TADLCursor& cursor) override {
    return static_cast<const TTestCursor&>(cursor).TableData();
  }

private:
  TTestDatabaseData& FDatabase;
};

}  // namespace adl::test
