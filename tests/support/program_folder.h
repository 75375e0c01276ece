// Test fixtures of the program: the engine started for a suite, and a
// program folder in a fresh temporary directory laid out from the shipped
// data folder (with its knowledge base when asked), opened through a
// database component of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/install/installed_knowledge_base.h"
#include "app/install/program_folder.h"
#include "app/sql/statement.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "support/temp_dir.h"

namespace app::test {

// The engine with the SQL layer, for as long as the object lives.
class EngineScope {
public:
  EngineScope() { adl::EngineInit(adl::RegisterSQLServices); }
  ~EngineScope() { adl::EngineDone(); }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;
};

// A test suite that runs with the engine started for all of its tests.
class EngineSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Engine = std::make_unique<EngineScope>(); }
  static void TearDownTestSuite() { Engine.reset(); }

private:
  static inline std::unique_ptr<EngineScope> Engine;
};

class ProgramFolder {
public:
  explicit ProgramFolder(bool withKnowledgeBase = true) {
    LayOutProgramFolder(rtl::Utf8ToWide(ADL_DATA_DIR), Path());
    if (withKnowledgeBase) CreateInstalledKnowledgeBase(Path());
  }
  std::u16string Path() const { return rtl::Utf8ToWide(FDir.Path()); }
  std::u16string KnowledgeBase() const { return Path() + u"/Data/TalvoWQ.adb"; }

private:
  TempDir FDir;
};

// The knowledge base of a folder, open under the database name "TESTKB",
// with one query on it.
class OpenKnowledgeBase {
public:
  explicit OpenKnowledgeBase(const std::u16string& fileName) {
    Database.SetDatabaseName("TESTKB");
    Database.SetDatabaseFileName(fileName);
    Database.Open();
    Query.SetDatabaseName("TESTKB");
  }
  ~OpenKnowledgeBase() {
    Query.Close();
    Database.Close();
  }
  void Exec(const TSQLLines& lines) { ExecStatement(Query, lines); }
  // The rows' values of one column, as text, in the order the statement gives.
  std::vector<std::u16string> Column(const TSQLLines& lines, std::u16string_view field) {
    OpenStatement(Query, lines);
    std::vector<std::u16string> values;
    for (Query.First(); !Query.Eof(); Query.Next()) values.push_back(Query.FieldByName(field)->AsString());
    Query.Close();
    return values;
  }

  adl::TADLDatabase Database{nullptr};
  adl::TADLQuery Query{nullptr};
};

}  // namespace app::test
