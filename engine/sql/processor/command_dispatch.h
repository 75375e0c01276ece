// Statement dispatch: the statement a command is, told by its first word (and
// for CREATE, DROP, ALTER, EMPTY, RENAME and EXECUTE by the object word that
// follows), and the constructor that parses it.
//
// The table of constructors has one row per statement; a row without a
// constructor is a statement this engine does not run yet, refused like a
// word that starts no statement (30153). Each processor reads one table, the
// layer's own by default; tests put one of their own in place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace adl {

class TADLLexer;
class TADLSQLCommand;
class TADLStoredFunction;
struct TADLSQLDatabaseParams;
struct TToken;

enum class TADLSQLStatement : uint8_t {
  QueryExpression,  // SELECT, GET TABLES, or a parenthesised query expression
  Insert,
  Update,
  Delete,
  CreateTable,
  CreateView,
  CreateIndex,
  CreateDatabase,
  CreateStoredFunction,
  DropTable,
  DropView,
  DropIndex,
  DropDatabase,
  DropStoredFunction,
  AlterTable,
  AlterStoredFunction,
  EmptyTable,
  RenameTable,
  ExecuteStoredFunction,
  StartTransaction,
  Commit,
  Rollback,
  IfThenElse,
  BeginEnd,
  Assignment,  // a name or RESULT followed by ":="
};
inline constexpr std::size_t SQLStatementCount = static_cast<std::size_t>(TADLSQLStatement::Assignment) + 1;

// Builds and parses the statement from the lexer's current token (the one
// dispatch left it on); a query expression built here is no sub-query.
using TADLSQLCommandConstructor = std::unique_ptr<TADLSQLCommand> (*)(TADLLexer& lexer,
                                                                      const TADLSQLDatabaseParams& databaseParams,
                                                                      TADLStoredFunction* storedFunction);

class TADLSQLCommandConstructors {
public:
  TADLSQLCommandConstructor Get(TADLSQLStatement statement) const { return FRows[Row(statement)]; }
  void Set(TADLSQLStatement statement, TADLSQLCommandConstructor constructor) { FRows[Row(statement)] = constructor; }

private:
  static std::size_t Row(TADLSQLStatement statement) { return static_cast<std::size_t>(statement); }
  std::array<TADLSQLCommandConstructor, SQLStatementCount> FRows{};
};

// The statements this layer runs.
const TADLSQLCommandConstructors& SQLCommandConstructors();

// The statement that begins at token, the current token of the lexer's
// current command. Two-word statements advance the lexer to their object
// word (RENAME past an optional TABLE) and token with it. Raises 30154 for
// a first token that starts nothing, 30153 for a reserved word that starts
// no statement, and the row's codes for a missing or wrong object word.
TADLSQLStatement DispatchSQLStatement(TADLLexer& lexer, TToken& token);

}  // namespace adl
