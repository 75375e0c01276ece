#include "engine/table/data/transaction.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/system.h"

namespace adl {

TADLTransaction::TADLTransaction(TADLBaseSession* aSession, TADLDatabaseData* aDatabaseData)
    : FSession(aSession), FSessionID(aSession != nullptr ? aSession->SessionID() : -1),
      FDatabaseData(aDatabaseData) {}

TADLTransaction::~TADLTransaction() {
  try {
    Rollback();
  } catch (...) {
    // A destructor never raises; the tables' rollbacks swallow their own
    // failures.
  }
  // Tables touched after the transaction ended.
  LetGoOfTables();
}

void TADLTransaction::LetGoOfTables() {
  for (TADLAdvancedTableData* table : std::exchange(FTableDataList, {})) table->LetGo();
}

bool TADLTransaction::AddTableData(TADLTableData* tableData) {
  if (tableData == nullptr) throw EADLException(11908, msg::SNilPointer);
  auto* advanced = dynamic_cast<TADLAdvancedTableData*>(tableData);
  if (advanced == nullptr || Contains(advanced)) return false;
  FTableDataList.push_back(advanced);
  // Held until the transaction ends: its cursors may close meanwhile.
  advanced->Hold();
  return true;
}

bool TADLTransaction::Contains(const TADLTableData* tableData) const {
  return std::find(FTableDataList.begin(), FTableDataList.end(), tableData) != FTableDataList.end();
}

// Passes over the written tables until each granted its commit lock or the
// wait budget ran out, sleeping a little between failed passes.
bool TADLTransaction::LockTablesForCommit() {
  std::vector<TADLAdvancedTableData*> work;
  uint32_t waitLimit = 0;
  for (TADLAdvancedTableData* table : FTableDataList) {
    if (!table->WritesAtCommit(FSessionID)) continue;
    work.push_back(table);
    if (waitLimit == 0) waitLimit = table->MaxWaitLockTime();
  }
  const uint32_t start = GetCurrentTicks();
  try {
    while (true) {
      std::erase_if(work, [&](TADLAdvancedTableData* table) { return table->TryToLockRWForCommit(FSessionID); });
      if (work.empty()) return true;
      if (GetTicksElapsed(GetCurrentTicks(), start) > waitLimit) return false;
      rtl::Sleep(1);
    }
  } catch (const rtl::Exception&) {
    return false;
  }
}

void TADLTransaction::Commit(bool flushFileBuffers) {
  if (!LockTablesForCommit()) {
    Rollback();
    throw EADLException(10826, msg::SCommitTablesLocked);
  }
  // What may fail is done for every table before the first applies its
  // pages: a failure here leaves every table as it was.
  try {
    for (TADLAdvancedTableData* table : FTableDataList) table->PrepareCommit(FSessionID);
  } catch (...) {
    Rollback();
    throw;
  }
  const auto writers = std::count_if(FTableDataList.begin(), FTableDataList.end(),
                                     [&](TADLAdvancedTableData* table) { return table->WritesAtCommit(FSessionID); });
  // One table's apply marks and clears the table itself.
  if (writers > 1)
    CommitMarked();
  else
    CommitEach();
  FIsFinished = true;
  FCommitted = true;
  LetGoOfTables();
  if (flushFileBuffers && FDatabaseData != nullptr) {
    try {
      FDatabaseData->FlushFileBuffers();
    } catch (const rtl::Exception& e) {
      // The pages are written, and the transaction is over; whether they
      // reached the disk is not known.
      const auto* native = dynamic_cast<const EADLException*>(&e);
      throw EADLException(native != nullptr ? native->NativeError() : 30379, msg::SCommitNotFlushed, {e.Message()});
    }
  }
}

void TADLTransaction::CommitEach() {
  std::u16string committed;
  for (std::size_t i = 0; i < FTableDataList.size(); ++i) {
    TADLAdvancedTableData* table = FTableDataList[i];
    try {
      table->Commit(FSessionID);
    } catch (const rtl::Exception& e) {
      // Committed tables cannot be taken back: the rest are rolled back and
      // the failure names the committed ones.
      // The rollback may free the table: its name is taken first.
      const std::u16string failed = table->TableName();
      RollbackFrom(i);
      if (committed.empty()) throw;
      RaisePartlyApplied(msg::SCommitPartlyApplied, failed, committed, e);
    }
    AddName(committed, *table);
  }
}

void TADLTransaction::CommitMarked() {
  // From the first mark to the last cleared one, what the commit overwrites
  // is kept to take it back whole should the process end meanwhile.
  std::optional<TADLCommitWrites> writes;
  writes.emplace(FTableDataList.front()->PageManager());
  try {
    for (TADLAdvancedTableData* table : FTableDataList) table->MarkCommit(FSessionID);
  } catch (...) {
    // Nothing is written yet: the marks go again as far as they can.
    Unmark();
    RollbackFrom(0);
    throw;
  }
  std::u16string committed;
  for (std::size_t i = 0; i < FTableDataList.size(); ++i) {
    TADLAdvancedTableData* table = FTableDataList[i];
    const bool writes = table->WritesAtCommit(FSessionID);
    try {
      table->CommitMarked(FSessionID);
    } catch (const rtl::Exception& e) {
      if (committed.empty() && table->CommitLeftNoTrace()) {
        Unmark();
        RollbackFrom(0);
        throw;
      }
      // Part of the transaction is stored: every table of it keeps its
      // mark, so that each is named as damaged until it is repaired.
      for (std::size_t j = 0; j < i; ++j) FTableDataList[j]->FinishCommit(FSessionID);
      const std::u16string failed = table->TableName();
      RollbackFrom(i);
      if (committed.empty()) throw;
      RaisePartlyApplied(msg::SCommitPartlyAppliedMarked, failed, committed, e);
    }
    if (writes) AddName(committed, *table);
  }
  // Every page is written: a mark that cannot be cleared only makes its
  // table checked needlessly.
  std::u16string marked;
  std::u16string failure;
  int32_t failureCode = 10826;
  for (TADLAdvancedTableData* table : FTableDataList) {
    try {
      table->UnmarkCommit();
    } catch (const rtl::Exception& e) {
      if (marked.empty()) {
        failure = e.Message();
        if (const auto* native = dynamic_cast<const EADLException*>(&e)) failureCode = native->NativeError();
      }
      AddName(marked, *table);
    }
  }
  writes.reset();
  for (TADLAdvancedTableData* table : FTableDataList) table->FinishCommit(FSessionID);
  if (!marked.empty()) {
    FIsFinished = true;
    FCommitted = true;
    LetGoOfTables();
    throw EADLException(failureCode, msg::SCommitMarksKept, {marked, failure});
  }
}

void TADLTransaction::Unmark() {
  for (TADLAdvancedTableData* table : FTableDataList) {
    try {
      table->UnmarkCommit();
    } catch (const rtl::Exception&) {
      // The mark stays stored: the table is checked as damaged.
    }
  }
}

void TADLTransaction::AddName(std::u16string& names, const TADLAdvancedTableData& table) {
  if (!names.empty()) names += u"', '";
  names += table.TableName();
}

void TADLTransaction::RaisePartlyApplied(std::u16string_view text, const std::u16string& table,
                                         const std::u16string& committed, const rtl::Exception& failure) {
  const auto* native = dynamic_cast<const EADLException*>(&failure);
  throw EADLException(native != nullptr ? native->NativeError() : 10826, text,
                      {table, committed, failure.Message()});
}

void TADLTransaction::Rollback() {
  // A transaction already ended (a failed change rolls it back) holds no
  // table any more.
  if (!FIsFinished) RollbackFrom(0);
}

void TADLTransaction::RollbackFrom(std::size_t first) {
  for (std::size_t i = first; i < FTableDataList.size(); ++i) FTableDataList[i]->Rollback(FSessionID);
  FIsFinished = true;
  LetGoOfTables();
}

}  // namespace adl
