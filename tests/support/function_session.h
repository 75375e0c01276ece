// A local session on a memory database of its own (made when it connects,
// with the SQL layer's stored-function catalogue) for the stored-function
// tests: scripts run through the layer's processor, session variables are
// read back, and the database goes with the object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/session/sql_processor.h"
#include "engine/core/value/sql_params.h"
#include "engine/sql/functions/function_catalog.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/database/database_registry.h"

namespace adl::test {

class TFunctionSession {
public:
  explicit TFunctionSession(std::string databaseName = "FUNCS") : FName(std::move(databaseName)) {
    Session.SetInMemory(true);
    Session.SetDatabaseName(FName);
    Session.SetConnected(true);
  }
  ~TFunctionSession() {
    Session.SetConnected(false);
    if (TADLDatabaseData* database = FindDatabaseData(true, false, FName, u""))
      DatabaseRegistry().Unregister(database);
  }
  TFunctionSession(const TFunctionSession&) = delete;
  TFunctionSession& operator=(const TFunctionSession&) = delete;

  void RunSQL(std::u16string_view sql, TADLBaseSession* session = nullptr) {
    std::unique_ptr<TADLSQLProcessor> processor =
        TADLLocalSQLProcessorFactory().CreateSQLProcessor(session != nullptr ? *session : Session, nullptr);
    processor->PrepareStatement(sql);
    processor->ExecuteQuery();
  }
  // The session variable's value as text ("NULL" for a NULL).
  std::u16string Variable(std::u16string_view name) const {
    const TADLSQLParam* variable = Session.SessionVariables()->GetParamByName(name);
    if (variable == nullptr) return u"<none>";
    return variable->IsNull() ? u"NULL" : variable->AsWideString();
  }
  // Runs "@r := expression" and gives @r as text.
  std::u16string Evaluate(std::u16string_view expression) {
    RunSQL(u"@r := " + std::u16string(expression));
    return Variable(u"@r");
  }
  // Makes a new database file and connects session to it.
  static void CreateDatabaseFile(TADLLocalSession& session, const std::u16string& file) {
    session.SetDatabaseFileNameUnicode(file);
    session.Options().MaxSessionCount = 16;
    session.Options().PageSize = 4096;
    session.Options().ExtentPageCount = 8;
    session.CreateDatabase();
    session.SetConnected(true);
  }
  TADLSQLStoredFunctionCatalog& Catalog() const {
    return static_cast<TADLSQLStoredFunctionCatalog&>(*Session.DatabaseData()->StoredFunctionsManager());
  }

  TADLLocalSession Session;

private:
  std::string FName;
};

}  // namespace adl::test
