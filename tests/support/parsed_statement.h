// Test helper: the SQL layer's command for the first statement of a text,
// built and parsed as the processor would, without running it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/session/session.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/processor/command_dispatch.h"
#include "engine/sql/statements/sql_command.h"

namespace adl::test {

inline std::unique_ptr<TADLSQLCommand> ParseStatement(std::u16string_view sql) {
  TADLLexer lexer(sql, nullptr);
  lexer.GetNextCommand();
  TToken token;
  lexer.GetCurrentToken(token);
  const TADLSQLStatement statement = DispatchSQLStatement(lexer, token);
  return SQLCommandConstructors().Get(statement)(lexer, TADLSQLDatabaseParams{}, nullptr);
}

}  // namespace adl::test
