// TADLSQLCursorCommand: the base of the statements that yield a cursor (a
// query expression and its SELECTs). It keeps what every such statement
// parses besides its own clauses: the ORDER BY, and the flags the operator
// tree is built with (sub-query, write locks, live result). It owns the
// operator tree (RootAO) its BuildAOTree makes, runs it with the source
// tables locked only while the result is built, materialises into the INTO
// table when one was named, and hands the root's result out as the cursor.
// Sub-query expressions run it through PrepareSubQuery / ExecuteSubQuery.
// Owns its sort specifications and tree; one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/operators/ao.h"
#include "engine/sql/operators/sort_specification.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLSQLCursorCommand : public TADLSQLCommand {
public:
  TADLSQLCursorCommand(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                       TADLStoredFunction* storedFunction);
  ~TADLSQLCursorCommand() override;

  // Builds the tree (a re-run restarts the one it has), locks its tables,
  // names the INTO table, executes and unlocks whatever happens (with
  // KeepTablesLocked, only on failure). A root result is read-only unless
  // live results were asked for and the root handed out a source table
  // itself.
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  // The tables stay locked after a successful ExecSQL until UnlockTables:
  // a statement that goes on reading and changing the result's rows does so
  // under the lock its selection took, instead of one per operation.
  void SetKeepTablesLocked(bool value) { FKeepTablesLocked = value; }
  void UnlockTables();
  TADLCursor* GetResultCursor() override;
  rtl::TDataSet* GetResultDataset() override;
  std::unique_ptr<TADLCursor> ReleaseResultCursor() override;
  void AddReadTableNames(TADLBaseSession* session, TADLWideStringList& tableNames) const override;

  // The statement's operator tree over session and params; the statement's
  // parsed clauses are consumed by it (a re-run restarts the tree, other
  // uses build from a copy).
  virtual std::unique_ptr<TADLAO> BuildAOTree(TADLBaseSession* session, TADLSQLParams* params) = 0;

  // For a sub-query expression: builds a fresh tree set up for evaluation
  // inside an enclosing query (ordered by its first column for IN); true
  // when it reads columns of the enclosing query. 12424 without a tree.
  bool PrepareSubQuery(bool forIn);
  // One evaluation of the prepared sub-query: locks, executes (restarting
  // an earlier result) and unlocks. 12426 unprepared, 12427 no result.
  void ExecuteSubQuery();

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
  bool Correlated() const { return FCorrelated; }
  TADLAO* RootAO() const { return FRootAO.get(); }
  // Set while the tree is built: the statement reads the enclosing
  // query's columns.
  void SetCorrelated(bool value) { FCorrelated = value; }
  // The SELECTs of a query expression build with their statement's.
  void SetRequestLive(bool value) { FRequestLive = value; }
  // Hands the ORDER BY (columns or index) to ao when there is one.
  void ApplyOrderBy(TADLAO& ao) const;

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
  // Names the INTO table as the root's result table.
  void ApplyIntoTable();

  bool FLockTablesInWriteMode = false;
  bool FKeepTablesLocked = false;
  bool FSubQuery = false;
  bool FCorrelated = false;
  std::unique_ptr<TADLAO> FRootAO;
  bool FRequestLive = false;
  std::vector<TADLSortSpecification> FOrderBySpecs;
  std::u16string FOrderByIndex;
};

}  // namespace adl
