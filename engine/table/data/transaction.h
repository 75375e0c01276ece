// TADLTransaction: a session's transaction over the shared tables it touched
// since it began, in the order of their first touch.
//
// Commit takes the commit lock (ltRW) of every table the transaction writes,
// retrying until the tables' wait budget runs out, then prepares every
// table (what may still fail) before the first one applies its pages, and
// commits them in list order; Rollback drops every table's private pages.
// A transaction freed unfinished is rolled back.
//
// Ownership: owned by its session (TADLTransactionSession); the tables are
// not owned but held (TADLTableData::Hold) from their first touch until the
// transaction ends, when it lets go of them and leaves its list empty: a
// table no cursor has open any more may go then. One thread, the session's,
// uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adl {

class TADLAdvancedTableData;
class TADLBaseSession;
class TADLDatabaseData;
class TADLTableData;

class TADLTransaction {
public:
  TADLTransaction(TADLBaseSession* aSession, TADLDatabaseData* aDatabaseData);
  ~TADLTransaction();
  TADLTransaction(const TADLTransaction&) = delete;
  TADLTransaction& operator=(const TADLTransaction&) = delete;

  // True when tableData is a shared table not yet in the list (appended);
  // 11908 for nullptr.
  bool AddTableData(TADLTableData* tableData);
  bool Contains(const TADLTableData* tableData) const;
  // 10826 (after a rollback) when a written table stays locked by another
  // session. A table that fails after others were committed is reported
  // with the names of those committed; the rest are rolled back.
  void Commit(bool flushFileBuffers);
  // Nothing once finished.
  void Rollback();

  bool IsFinished() const { return FIsFinished; }
  // Started by a record change for its key actions alone, not by the
  // session's user: a failure inside it passes on as it is, and the change
  // rolls the transaction back.
  bool Implicit() const { return FImplicit; }
  void SetImplicit(bool value) { FImplicit = value; }
  int32_t SessionID() const { return FSessionID; }
  const std::vector<TADLAdvancedTableData*>& TableDataList() const { return FTableDataList; }

private:
  bool LockTablesForCommit();
  void RollbackFrom(std::size_t first);
  // Gives back the hold on every table of the list and empties it.
  void LetGoOfTables();

  TADLBaseSession* FSession;
  int32_t FSessionID;
  TADLDatabaseData* FDatabaseData;
  bool FIsFinished = false;
  bool FImplicit = false;
  std::vector<TADLAdvancedTableData*> FTableDataList;
};

}  // namespace adl
