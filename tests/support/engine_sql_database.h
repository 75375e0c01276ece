// The engine side of the SQL differential tests: the built-in memory
// database, or a new disk database in a test folder, with statements and
// queries run on it through the query component, as a program runs them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/sql_differential.h"
#include "support/temp_dir.h"

namespace adl::test {

class TEngineSQLDatabase {
public:
  // onDisk: a database file named after `name` in `folder`, registered as
  // `name`; otherwise the built-in memory database.
  TEngineSQLDatabase(bool onDisk, const TempDir& folder, const std::string& name) : FName(name) {
    if (!onDisk) return;
    FDatabase = std::make_unique<TADLDatabase>(nullptr);
    FDatabase->SetDatabaseName(name);
    FDatabase->SetDatabaseFileName(folder.File(name + ".adb"));
    FDatabase->CreateDatabase();
    FDatabase->Open();
  }
  ~TEngineSQLDatabase() {
    if (FDatabase) FDatabase->Close();
    FreeMemoryDatabaseComponents();
  }
  TEngineSQLDatabase(const TEngineSQLDatabase&) = delete;
  TEngineSQLDatabase& operator=(const TEngineSQLDatabase&) = delete;

  bool OnDisk() const { return FDatabase != nullptr; }
  void Execute(const std::string& sql) const {
    TADLQuery query(nullptr);
    Place(query);
    query.SQL().SetText(rtl::Utf8ToWide(sql));
    query.ExecSQL();
  }
  TSQLRows Rows(const std::string& select) const {
    TADLQuery query(nullptr);
    Place(query);
    query.SQL().SetText(rtl::Utf8ToWide(select));
    query.Open();
    return ResultValueRows(query);
  }

  // Points a dataset component at the database.
  void Place(TADLDataSet& dataset) const {
    if (FDatabase)
      dataset.SetDatabaseName(FName);
    else
      dataset.SetInMemory(true);
  }

private:

  std::string FName;
  std::unique_ptr<TADLDatabase> FDatabase;
};

}  // namespace adl::test
