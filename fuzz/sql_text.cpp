// SQL text through the processor: any script is parsed and run in a session
// of a fresh memory database, once or twice (the second run re-binds a
// changed parameter when the script has one). Every input runs or raises the
// engine's error (or the database component's, which CREATE and DROP
// DATABASE pass on unchanged). Statements that would touch files are refused
// by a hook in the processor's constructor table; the memory databases a
// script creates are removed after it, and a budget bounds the statements of
// one input.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/value/sql_params.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/sql/statements/database_commands.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/database/database_registry.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/db/dataset/db_error.h"

namespace fuzz {

namespace {

constexpr int StatementBudget = 64;
int StatementsLeft = 0;
std::vector<std::string> MemoryDatabasesMade;

// The layer's constructor of the row, wrapped: the budget, the refusal of
// FILE forms, and the names of memory databases to remove afterwards.
template <adl::TADLSQLStatement Row>
std::unique_ptr<adl::TADLSQLCommand> Hooked(adl::TADLLexer& lexer, const adl::TADLSQLDatabaseParams& params,
                                            adl::TADLStoredFunction* storedFunction) {
  if (--StatementsLeft < 0) throw adl::EADLException(1, u"statement budget spent");
  std::unique_ptr<adl::TADLSQLCommand> command =
      adl::SQLCommandConstructors().Get(Row)(lexer, params, storedFunction);
  if (const auto* database = dynamic_cast<const adl::TADLDatabaseManagement*>(command.get())) {
    if (!database->InMemory()) throw adl::EADLException(2, u"database files are not touched here");
    MemoryDatabasesMade.push_back(database->DatabaseNameGiven());
  }
  return command;
}

const adl::TADLSQLCommandConstructors& HookedConstructors() {
  static const adl::TADLSQLCommandConstructors table = [] {
    using S = adl::TADLSQLStatement;
    adl::TADLSQLCommandConstructors hooked;
    hooked.Set(S::QueryExpression, Hooked<S::QueryExpression>);
    hooked.Set(S::Insert, Hooked<S::Insert>);
    hooked.Set(S::Update, Hooked<S::Update>);
    hooked.Set(S::Delete, Hooked<S::Delete>);
    hooked.Set(S::CreateDatabase, Hooked<S::CreateDatabase>);
    hooked.Set(S::DropDatabase, Hooked<S::DropDatabase>);
    hooked.Set(S::StartTransaction, Hooked<S::StartTransaction>);
    hooked.Set(S::Commit, Hooked<S::Commit>);
    hooked.Set(S::Rollback, Hooked<S::Rollback>);
    hooked.Set(S::CreateTable, Hooked<S::CreateTable>);
    hooked.Set(S::DropTable, Hooked<S::DropTable>);
    hooked.Set(S::EmptyTable, Hooked<S::EmptyTable>);
    hooked.Set(S::AlterTable, Hooked<S::AlterTable>);
    hooked.Set(S::RenameTable, Hooked<S::RenameTable>);
    hooked.Set(S::CreateIndex, Hooked<S::CreateIndex>);
    hooked.Set(S::DropIndex, Hooked<S::DropIndex>);
    hooked.Set(S::CreateView, Hooked<S::CreateView>);
    hooked.Set(S::DropView, Hooked<S::DropView>);
    hooked.Set(S::CreateStoredFunction, Hooked<S::CreateStoredFunction>);
    hooked.Set(S::DropStoredFunction, Hooked<S::DropStoredFunction>);
    hooked.Set(S::AlterStoredFunction, Hooked<S::AlterStoredFunction>);
    hooked.Set(S::ExecuteStoredFunction, Hooked<S::ExecuteStoredFunction>);
    hooked.Set(S::IfThenElse, Hooked<S::IfThenElse>);
    hooked.Set(S::BeginEnd, Hooked<S::BeginEnd>);
    hooked.Set(S::Assignment, Hooked<S::Assignment>);
    for (std::size_t row = 0; row < adl::SQLStatementCount; ++row) {
      const auto statement = static_cast<S>(row);
      FuzzCheck((hooked.Get(statement) != nullptr) == (adl::SQLCommandConstructors().Get(statement) != nullptr),
                "every statement the layer runs is hooked");
    }
    return hooked;
  }();
  return table;
}

void RemoveMemoryDatabase(const std::string& name) {
  adl::TADLDatabaseData* data = adl::FindDatabaseData(true, false, name, u"");
  if (data != nullptr && data != adl::FindDatabaseData(true, false, "MEMORY", u"") && data->GetSessionsCount() == 0)
    adl::DatabaseRegistry().Unregister(data);
}

void RunScript(adl::TADLBaseSession& session, const std::u16string& script, uint8_t options) {
  std::unique_ptr<adl::TADLSQLProcessor> processor = adl::TADLLocalSQLProcessorFactory().CreateSQLProcessor(session, nullptr);
  static_cast<adl::TADLLocalSQLProcessor&>(*processor).SetCommandConstructors(&HookedConstructors());
  processor->PrepareStatement(script);
  if ((options & 1) != 0) {
    adl::TADLSQLParam* param = processor->SQLParams().AddCreated();
    param->SetName(u"p");
    param->SetAsInteger(1);
  }
  for (int run = 0; run < ((options & 2) != 0 ? 2 : 1); ++run) {
    try {
      processor->ExecuteQuery();
    } catch (const adl::EADLException&) {
    } catch (const rtl::EDatabaseError&) {
    }
    if (processor->SQLParams().Count() > 0) processor->SQLParams().GetValue(0)->SetAsInteger(2);
  }
}

}  // namespace

int FuzzSqlText(const uint8_t* data, std::size_t size) {
  StartFuzzSQLEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const std::u16string script = input.WideText(8192);
  StatementsLeft = StatementBudget;
  MemoryDatabasesMade.clear();
  {
    adl::TADLLocalSession session;
    session.SetInMemory(true);
    session.SetDatabaseName("FUZZSQL");
    session.SetDatabaseFileName("FUZZSQL");
    session.CreateDatabase();
    MemoryDatabasesMade.push_back("FUZZSQL");
    session.SetConnected(true);
    RunScript(session, script, options);
  }
  for (const std::string& name : MemoryDatabasesMade) RemoveMemoryDatabase(name);
  return 0;
}

}  // namespace fuzz
