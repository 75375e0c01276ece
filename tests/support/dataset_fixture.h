// A dataset over a memory table of the built-in "MEMORY" database: its
// cursor is a local cursor on the table, created on first open with every
// column type the dataset converts and a unique index on Id.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "support/test_storage.h"

namespace adl::test {

struct TColumn {
  const char16_t* Name;
  TADLAdvancedFieldType Type;
  int32_t Size;
};

// Every column type the field conversions treat, and the plain ones.
inline const std::vector<TColumn>& AllTypeColumns() {
  static const std::vector<TColumn> columns = {
      {u"Id", aftInteger, 0},          {u"Str", aftString, 20},        {u"Wide", aftWideString, 10},
      {u"Small", aftSmallint, 0},      {u"Large", aftLargeint, 0},     {u"Sng", aftSingle, 0},
      {u"Dbl", aftDouble, 0},          {u"Ext", aftExtended, 0},       {u"Bool", aftBoolean, 0},
      {u"Cur", aftCurrency, 0},        {u"Dt", aftDate, 0},            {u"Tm", aftTime, 0},
      {u"DtTm", aftDateTime, 0},       {u"TS", aftTimeStamp, 0},       {u"Byts", aftBytes, 4},
      {u"VarB", aftVarBytes, 6},       {u"AIShort", aftAutoIncShortint, 0}, {u"AIByte", aftAutoIncByte, 0},
      {u"AISmall", aftAutoIncSmallint, 0}, {u"AIWord", aftAutoIncWord, 0},  {u"Memo", aftMemo, 0},
      {u"WMemo", aftWideMemo, 0},      {u"Blob", aftBlob, 0},
  };
  return columns;
}

// The session made a component for a memory database ("MEMORY" or one of
// a test's own) when a dataset opened it; other tests of the program count
// the session's components.
inline void FreeMemoryDatabaseComponents() {
  TADLSession* session = DefaultSession();
  for (int32_t i = session->DatabaseCount() - 1; i >= 0; --i) {
    TADLDatabase* database = session->GetDatabase(i);
    if (database->Owner() == session && database->RefCount() == 0 && database->InMemory())
      delete database;
  }
}

class TFixtureDataSet : public TADLDataSet {
public:
  TFixtureDataSet(std::u16string tableName, std::vector<TColumn> columns)
      : TADLDataSet(nullptr), FTableName(std::move(tableName)), FColumns(std::move(columns)) {
    SetInMemory(true);
  }
  ~TFixtureDataSet() override {
    Destroying();
    Close();
    FreeMemoryDatabaseComponents();
  }
  int HandlesCreated = 0;

protected:
  std::unique_ptr<TADLCursor> CreateHandle() override {
    ++HandlesCreated;
    std::unique_ptr<TADLCursor> cursor = NewCursor(FTableName);
    TADLFieldDefs fields;
    for (const TColumn& column : FColumns) AddField(fields, column.Name, column.Type, column.Size);
    TADLIndexDefs indexes;
    TADLIndexDef& byId = AddIndex(indexes, u"ById", {FColumns.front().Name});
    byId.SetUnique(true);
    TADLConstraintDefs constraints;
    cursor->Flags().InMemory = true;
    cursor->Flags().DirectSetAutoInc = true;
    cursor->OpenTableByFieldDefs(&fields, &indexes, &constraints);
    return cursor;
  }

  // The cursor before its table is opened: the session's, unless a test
  // puts its own in.
  virtual std::unique_ptr<TADLCursor> NewCursor(const std::u16string& tableName) {
    return Database()->Handle()->CreateCursor(tableName, false);
  }

private:
  std::u16string FTableName;
  std::vector<TColumn> FColumns;
};

// Appends records whose Id are ids (other fields NULL).
inline void AppendIds(TADLDataSet& dataSet, int first, int last) {
  for (int id = first; id <= last; ++id) {
    dataSet.Append();
    dataSet.FieldByName(u"Id")->SetAsInteger(id);
    dataSet.Post();
  }
}

}  // namespace adl::test
