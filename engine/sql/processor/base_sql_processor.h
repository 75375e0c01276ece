// TADLBaseSQLProcessor: the executor's statement dispatch and the database
// parameters every command is made with (which session, database and
// parameters unqualified names refer to). The script loop is the local
// processor's (local_sql_processor.h).
#pragma once

#include <memory>

#include "engine/core/session/session.h"
#include "engine/core/session/sql_processor.h"
#include "engine/sql/processor/command_dispatch.h"

namespace adl {

class TADLLexer;
class TADLSQLCommand;
class TADLStoredFunction;
struct TToken;

class TADLBaseSQLProcessor : public TADLSQLProcessor {
public:
  // For a stored function's body: its commands run in session.
  TADLBaseSQLProcessor(TADLStoredFunction* storedFunction, TADLBaseSession* session);
  // For a query component (nullptr for a view); the parameters stay unset
  // until the owner fills them (DefaultDatabaseParams).
  explicit TADLBaseSQLProcessor(TADLQuery* query);

  // The command that begins at token (the lexer's current token), parsed;
  // token follows the lexer as dispatch advances it. Dispatch errors, 30153
  // for a statement without constructor, and the command's parse errors.
  std::unique_ptr<TADLSQLCommand> ParseSQLCommand(TADLLexer& lexer, TToken& token);

  TADLSQLDatabaseParams& DefaultDatabaseParams() { return FDefaultDatabaseParams; }
  TADLStoredFunction* StoredFunction() const { return LStoredFunction; }
  // The table commands are built from; the layer's own unless replaced
  // (the table is not owned and outlives the processor).
  void SetCommandConstructors(const TADLSQLCommandConstructors* constructors) { FConstructors = constructors; }

private:
  TADLStoredFunction* LStoredFunction = nullptr;
  TADLSQLDatabaseParams FDefaultDatabaseParams;
  const TADLSQLCommandConstructors* FConstructors = &SQLCommandConstructors();
};

}  // namespace adl
