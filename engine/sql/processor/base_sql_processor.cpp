/*
 * Parses one command per call: dispatch selects a constructor from the table, which reads on from
 * the lexer using the parameters held here.
 */
#include "engine/sql/processor/base_sql_processor.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {

TADLBaseSQLProcessor::TADLBaseSQLProcessor(TADLStoredFunction* storedFunction, TADLBaseSession* session)
    : LStoredFunction(storedFunction) {
  FDefaultDatabaseParams.Session = session;
}

TADLBaseSQLProcessor::TADLBaseSQLProcessor(TADLQuery* query) : TADLSQLProcessor(query) {}

std::unique_ptr<TADLSQLCommand> TADLBaseSQLProcessor::ParseSQLCommand(TADLLexer& lexer, TToken& token) {
  // Read again for each command, so a changed setting reaches the next one.
  FDefaultDatabaseParams.CaseInsensitive = CaseInsensitive();
  // Dispatch may advance token; the copy lets the error point at the statement's first word.
  const TToken first = token;
  const TADLSQLCommandConstructor constructor = FConstructors->Get(DispatchSQLStatement(lexer, token));
  if (constructor == nullptr)
    throw EADLException(30153, msg::SSQLTokenExpected, {first.Text, first.LineNum, first.ColumnNum});
  return constructor(lexer, FDefaultDatabaseParams, LStoredFunction);
}

}  // namespace adl
