// A shared table of the tests' storage kind (support/test_storage.h) in a
// database registered under a name, a local session connected to it (id 1)
// and a cursor of that session over the table (one integer column A): for
// transaction tests that watch what another session (id 2) sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_registry.h"
#include "support/test_storage.h"

namespace adl::test {

class TTransactionTable {
public:
  explicit TTransactionTable(const std::string& databaseName) {
    auto database = std::make_unique<TTestDatabaseData>(databaseName);
    database->LockParams() = {50, 1};
    FDatabase = static_cast<TTestDatabaseData*>(DatabaseRegistry().Register(std::move(database)));
    FSession->SetDatabaseFileName(databaseName);
    FSession->SetConnected(true);
    FSession->SetSessionID(1);  // the test kind hands out no ids
    FCursor = std::make_unique<TTestCursor>(FSession.get(), u"T");
    FTable = static_cast<TTestTableData*>(FDatabase->FindOrCreateTableData(*FCursor));
    TADLFieldDefs fields;
    AddField(fields, u"A", aftInteger);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    FCursor->CreateOn(*FTable, fields, indexes, constraints);
  }
  ~TTransactionTable() {
    FCursor.reset();
    FSession.reset();
    DatabaseRegistry().Unregister(FDatabase);
  }
  TTransactionTable(const TTransactionTable&) = delete;
  TTransactionTable& operator=(const TTransactionTable&) = delete;

  bool Insert(int32_t a) {
    FCursor->Record().SetAllFieldsNull();
    FCursor->Record().SetFieldData(0, &a);
    return FTable->InsertRecord(*FCursor);
  }
  // The committed records, as another session sees them.
  std::size_t Committed() const { return FTable->Records().View(2).size(); }

  std::unique_ptr<TADLLocalSession> FSession = std::make_unique<TADLLocalSession>();
  TTestDatabaseData* FDatabase = nullptr;
  std::unique_ptr<TTestCursor> FCursor;
  TTestTableData* FTable = nullptr;
};

}  // namespace adl::test
