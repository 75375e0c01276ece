#include "engine/table/data/transaction.h"

#include <algorithm>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/database/database_data.h"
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
    if (table->TransactionSessionID() == -1) continue;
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
  std::u16string committed;
  for (std::size_t i = 0; i < FTableDataList.size(); ++i) {
    TADLAdvancedTableData* table = FTableDataList[i];
    try {
      table->Commit(FSessionID);
    } catch (const rtl::Exception& e) {
      // Committed tables cannot be taken back: the rest are rolled back and
      // the failure names the committed ones.
      RollbackFrom(i);
      if (committed.empty()) throw;
      const auto* native = dynamic_cast<const EADLException*>(&e);
      throw EADLException(native != nullptr ? native->NativeError() : 10826, msg::SCommitPartlyApplied,
                          {table->TableName(), committed, e.Message()});
    }
    if (!committed.empty()) committed += u"', '";
    committed += table->TableName();
  }
  if (flushFileBuffers && FDatabaseData != nullptr) {
    try {
      FDatabaseData->FlushFileBuffers();
    } catch (const rtl::Exception&) {
      // The pages are written; only their flush to the disk is left to the
      // system.
    }
  }
  FIsFinished = true;
  LetGoOfTables();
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
