// What the tests of the database component's streams, maintenance and
// backups share: tables of integer ids made and read through the engine
// session of a connected component, a foreign key between two of them,
// the stored-function catalogue and an SQL layer whose views read the table
// "Parent", and a file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/session.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/table/database/stored_function_catalog.h"
#include "engine/table/manager/constraint_manager.h"
#include "rtl/text/code_page.h"
#include "support/fake_stored_function_catalog.h"
#include "support/test_storage.h"

namespace adl::test {

// Runs action on the open table with a record buffer as current record.
inline void WithTable(TADLBaseSession& session, const std::u16string& name,
                      const std::function<void(TADLCursor&)>& action) {
  std::unique_ptr<TADLCursor> cursor = session.CreateCursor(name, false);
  cursor->Flags().InMemory = session.InMemory();
  cursor->Flags().Exclusive = true;
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  uint8_t* buffer = cursor->AllocateRecordBuffer();
  cursor->SetCurrentRecordBuffer(buffer);
  action(*cursor);
  cursor->SetCurrentRecordBuffer(nullptr);
  cursor->FreeRecordBuffer(buffer);
  cursor->CloseTable();
}

// A table of one integer column Id, its primary key when primary.
inline void CreateIdTable(TADLBaseSession& session, const std::u16string& name, bool primary = false) {
  TADLFieldDefs fields;
  AddField(fields, u"Id", aftInteger);
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  if (primary) IndexDefToConstraintDef(AddIndex(indexes, u"ById", {u"Id"}, true), constraints);
  std::unique_ptr<TADLCursor> cursor = session.CreateCursor(name, false);
  cursor->Flags().InMemory = session.InMemory();
  cursor->Flags().Exclusive = true;
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->CloseTable();
}

inline void InsertIds(TADLBaseSession& session, const std::u16string& name, int32_t from, int32_t to) {
  WithTable(session, name, [&](TADLCursor& cursor) {
    for (int32_t id = from; id <= to; ++id) {
      uint8_t* record = cursor.CurrentRecordBuffer();
      cursor.InternalInitRecord(record, true);
      cursor.SetFieldData(0, &id, record);
      cursor.InternalInsert();
      cursor.InternalPost(true);
      ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
    }
  });
}

inline std::vector<int32_t> Ids(TADLBaseSession& session, const std::u16string& name) {
  std::vector<int32_t> ids;
  WithTable(session, name, [&](TADLCursor& cursor) {
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK) {
      int32_t id = 0;
      cursor.GetFieldData(0, &id, cursor.CurrentRecordBuffer());
      ids.push_back(id);
    }
  });
  return ids;
}

// Child's Id references Parent's.
inline void AddChildKey(TADLBaseSession& session) {
  TADLConstraintDefForeignKey key;
  key.SetName(u"ChildOfParent");
  key.Columns.push_back({u"Id", -1});
  key.SetReferencedTableName(u"Parent");
  WithTable(session, u"Child", [&](TADLCursor& cursor) { cursor.AddForeignKey(key); });
}

inline std::vector<std::u16string> Names(const TADLWideStringList& list) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  return names;
}

inline std::string FileBytes(const std::u16string& name) {
  std::ifstream file(rtl::WideToUtf8(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Statements that read the table "Parent" and give no cursor: enough for a
// view to be stored and re-created.
class TParentViewProcessor : public TADLSQLProcessor {
public:
  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override {
    TADLSQLProcessor::OpenQuery(tableNames);
    if (tableNames != nullptr) tableNames->Add(u"Parent");
    return nullptr;
  }
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override { return nullptr; }
};

class TParentViewFactory : public TADLSQLProcessorFactory {
public:
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession&, TADLQuery*) const override {
    return std::make_unique<TParentViewProcessor>();
  }
};

// The fake catalogue in a memory database's stream too, where it comes with
// its header.
class TStreamedCatalog : public TFakeCatalog {
public:
  void Save(rtl::TStream& stream, bool) override { TFakeCatalog::Save(stream, true); }
  void Load(rtl::TStream& stream, bool) override { TFakeCatalog::Load(stream, true); }
};

class TFakeCatalogFactory : public TADLStoredFunctionCatalogFactory {
public:
  std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(TADLDatabaseData&) const override {
    return std::make_unique<TStreamedCatalog>();
  }
};

// Stored functions and views for the scope of a test.
struct TFunctionsAndViews {
  TADLScopedService<TADLStoredFunctionCatalogFactory> Catalogs{std::make_unique<TFakeCatalogFactory>()};
  TADLScopedService<TADLSQLProcessorFactory> Views{std::make_unique<TParentViewFactory>()};
};

}  // namespace adl::test
