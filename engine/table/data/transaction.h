// TADLTransaction: a session's transaction over the shared tables it touched
// since it began, in the order of their first touch.
//
// Commit takes the commit lock (ltRW) of every table the transaction changed,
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
#include <string>
#include <string_view>
#include <vector>

namespace rtl {
class Exception;
}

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
  // with the names of those committed; the rest are rolled back, and when
  // the transaction wrote several tables each of them stays marked as
  // damaged. A failed flush after the pages were written raises with the
  // flush's code; the transaction is committed then.
  void Commit(bool flushFileBuffers);
  // Nothing once finished.
  void Rollback();

  bool IsFinished() const { return FIsFinished; }
  // Its pages were applied: a failure the commit raised came after that.
  bool Committed() const { return FCommitted; }
  // Started by a record change for its key actions alone, not by the
  // session's user: a failure inside it passes on as it is, and the change
  // rolls the transaction back.
  bool Implicit() const { return FImplicit; }
  void SetImplicit(bool value) { FImplicit = value; }
  int32_t SessionID() const { return FSessionID; }
  const std::vector<TADLAdvancedTableData*>& TableDataList() const { return FTableDataList; }

private:
  bool LockTablesForCommit();
  // The tables' commits one after another: a transaction that writes one
  // table (whose own apply sets and clears its mark).
  void CommitEach();
  // Marks every written table before the first page of any is written and
  // clears the marks after the last.
  void CommitMarked();
  // Clears the marks of a commit that wrote nothing, as far as it can.
  void Unmark();
  static void AddName(std::u16string& names, const TADLAdvancedTableData& table);
  [[noreturn]] static void RaisePartlyApplied(std::u16string_view text, const std::u16string& table,
                                              const std::u16string& committed, const rtl::Exception& failure);
  void RollbackFrom(std::size_t first);
  // Gives back the hold on every table of the list and empties it.
  void LetGoOfTables();

  TADLBaseSession* FSession;
  int32_t FSessionID;
  TADLDatabaseData* FDatabaseData;
  bool FIsFinished = false;
  bool FImplicit = false;
  bool FCommitted = false;
  std::vector<TADLAdvancedTableData*> FTableDataList;
};

}  // namespace adl
