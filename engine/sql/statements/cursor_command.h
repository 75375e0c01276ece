// TADLSQLCursorCommand: the base of the statements that yield a cursor (a
// query expression and its SELECTs). It keeps what every such statement
// parses besides its own clauses: the ORDER BY, and the flags the operator
// tree is built with (sub-query, write locks, live result). Owns its sort
// specifications; one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/operators/sort_specification.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLSQLCursorCommand : public TADLSQLCommand {
public:
  TADLSQLCursorCommand(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                       TADLStoredFunction* storedFunction);

  // Nothing for nullptr; else the command's Assign, the live flag and the
  // ORDER BY (when the source has one).
  void Assign(const TADLSQLCommand* source) override;
  // Takes source's ORDER BY only when it has sort specifications.
  void AssignOrderBy(const TADLSQLCursorCommand& source);

  // ORDER BY n | [t.]c [ASC|DESC] [NOCASE], ... | BY INDEX ix from Token;
  // false when Token is not ORDER. Stands on the token after.
  bool ParseOrderBy();

  const std::vector<TADLSortSpecification>& OrderBySpecs() const { return FOrderBySpecs; }
  const std::u16string& OrderByIndex() const { return FOrderByIndex; }
  bool SubQuery() const { return FSubQuery; }
  bool LockTablesInWriteMode() const { return FLockTablesInWriteMode; }
  void SetLockTablesInWriteMode(bool value) { FLockTablesInWriteMode = value; }
  bool RequestLive() const { return FRequestLive; }

protected:
  void SetSubQuery(bool value) { FSubQuery = value; }
  // Raises code with "Token 'expected' expected, but Token found".
  [[noreturn]] void RaiseTokenExpected(int32_t code, std::u16string_view expected) const;
  // Token's value as an integer; 30158-style code with the integer message
  // when it does not fit.
  int32_t TokenInteger(int32_t code) const;
  // GET TABLES [n] orders by one column.
  void AddSortByColumn(int32_t columnNumber);

private:
  void ParseSortSpecification();

  bool FLockTablesInWriteMode = false;
  bool FSubQuery = false;
  bool FRequestLive = false;
  std::vector<TADLSortSpecification> FOrderBySpecs;
  std::u16string FOrderByIndex;
};

}  // namespace adl
