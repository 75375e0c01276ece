// Memory tables of the built-in "MEMORY" database made to measure, for the
// tests that open them by name through table components: CreateMemoryTable
// creates one from a column list (with auto-increment settings and an
// optional unique index) and OpenMemoryTable opens a TADLTable on it. The
// tables stay until the engine stops, so each test names its own.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/session/session.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/table/table.h"
#include "engine/table/manager/constraint_manager.h"
#include "support/dataset_fixture.h"
#include "support/test_storage.h"

namespace adl::test {

struct TTableColumn {
  const char16_t* Name;
  TADLAdvancedFieldType Type;
  int32_t Size = 0;
  int64_t AutoincIncrement = 1;
};

// A dataset whose cursor creates the table on its first open.
class TMemoryTableMaker : public TADLDataSet {
public:
  TMemoryTableMaker(std::u16string tableName, std::vector<TTableColumn> columns, std::u16string uniqueKey)
      : TADLDataSet(nullptr),
        FTableName(std::move(tableName)),
        FColumns(std::move(columns)),
        FUniqueKey(std::move(uniqueKey)) {
    SetInMemory(true);
  }
  ~TMemoryTableMaker() override {
    Destroying();
    Close();
    FreeMemoryDatabaseComponents();
  }

protected:
  std::unique_ptr<TADLCursor> CreateHandle() override {
    std::unique_ptr<TADLCursor> cursor = Database()->Handle()->CreateCursor(FTableName, false);
    TADLFieldDefs fields;
    for (const TTableColumn& column : FColumns)
      AddField(fields, column.Name, column.Type, column.Size).SetAutoincIncrement(column.AutoincIncrement);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    if (!FUniqueKey.empty()) {
      TADLIndexDef& key = AddIndex(indexes, u"ByKey", {FUniqueKey});
      key.SetUnique(true);
      IndexDefToConstraintDef(key, constraints);
    }
    cursor->Flags().InMemory = true;
    cursor->OpenTableByFieldDefs(&fields, &indexes, &constraints);
    return cursor;
  }

private:
  std::u16string FTableName;
  std::vector<TTableColumn> FColumns;
  std::u16string FUniqueKey;
};

inline void CreateMemoryTable(const std::u16string& name, std::vector<TTableColumn> columns,
                              std::u16string uniqueKey = u"") {
  TMemoryTableMaker maker(name, std::move(columns), std::move(uniqueKey));
  maker.Open();
}

// Closes the table and frees the database component the session made for it.
struct TTableCloser {
  void operator()(TADLTable* table) const {
    table->Close();
    delete table;
    FreeMemoryDatabaseComponents();
  }
};
using TTablePtr = std::unique_ptr<TADLTable, TTableCloser>;

inline TTablePtr OpenMemoryTable(const std::u16string& name, const std::u16string& indexName = u"") {
  TTablePtr table(new TADLTable(nullptr));
  table->SetInMemory(true);
  table->SetTableName(name);
  if (!indexName.empty()) table->SetIndexName(indexName);
  table->Open();
  return table;
}

}  // namespace adl::test
