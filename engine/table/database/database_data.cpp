/*
 * Keeps the registry of one open database: its sessions and its table datas, with one read/write
 * lock over both lists. Lookups by name run under the shared lock and changes under the exclusive
 * one. A table data lives through holds: a cursor obtains it held, a delete moves it to a second
 * list where name lookups miss it, and a sweep frees it from there once its holds are gone.
 * Destructors run after the lock is released, so the lists are emptied into local vectors first.
 * Object ids are drawn under a mutex of their own, and stored-function calls are forwarded to a
 * manager that may be absent.
 */
#include "engine/table/database/database_data.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/table/cache/cache.h"
#include "engine/table/cache/cache_manager.h"
#include "engine/table/data/table_data.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/system.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLDatabaseData::TADLDatabaseData() : FThreadSync(false, this, "TADLDatabaseData", "Database") {}

// Harmless after a subclass has already emptied the lists: a second pass finds nothing to free.
TADLDatabaseData::~TADLDatabaseData() { FreeAllTableData(); }

// ---- Tables -----------------------------------------------------------------

void TADLDatabaseData::InternalGetTablesList(TADLBaseSession& /*session*/, TADLWideStringList& list) {
  // Takes no lock itself, so the caller must hold it. Deleted table datas do not appear, since
  // DeleteTableData moves them out of this list under the same lock that it marks them in.
  for (const auto& tableData : FTableDataList) list.Add(tableData->TableName());
}

// The virtual InternalGetTablesList runs inside the shared lock, so an override works on a list
// that cannot change under it.
void TADLDatabaseData::GetTablesList(TADLBaseSession& session, TADLWideStringList& list) {
  TADLThreadSyncGuard guard(FThreadSync, false);
  InternalGetTablesList(session, list);
}

TADLTableInfoArray TADLDatabaseData::GetTablesInfo(bool sortByTableName) {
  TADLTableInfoArray result;
  TADLThreadSyncGuard guard(FThreadSync, false);
  // The values are copied out while the lock is held, so the result stays usable after a table
  // data goes.
  for (const auto& tableData : FTableDataList)
    result.push_back({tableData->TableName(), tableData->Comment(), tableData->TableState(),
                      tableData->CreationDate()});
  // The sort takes inclusive bounds: three tables give 0 and 2. An empty result would give an
  // upper bound of -1, hence the test.
  if (sortByTableName && !result.empty())
    QuickSortTableInfoArray(result, 0, static_cast<int32_t>(result.size()) - 1);
  return result;
}

// The hash of the wanted name is computed once and compared with each table's stored one. Should
// two live table datas share a name, which a Create lookup allows, the one entered first is found.
// The pointer is good only while the caller keeps the lock or has taken a hold under it.
TADLTableData* TADLDatabaseData::FindTableDataByName(std::u16string_view tableName) const {
  const uint32_t nameHash = GetNameHashW(tableName, true);
  for (const auto& tableData : FTableDataList)
    if (!tableData->IsDeleted() && IsSameName(nameHash, tableName, tableData->TableNameCRC(), tableData->TableName()))
      return tableData.get();
  return nullptr;
}

TADLTableState TADLDatabaseData::GetTableState(std::u16string_view tableName) {
  // An empty name is answered without touching the lock.
  if (tableName.empty()) return {};
  TADLThreadSyncGuard guard(FThreadSync, false);
  TADLTableData* tableData = FindTableDataByName(tableName);
  return tableData != nullptr ? tableData->TableState() : TADLTableState{};
}

bool TADLDatabaseData::TableExists(TADLBaseSession& /*session*/, std::u16string_view tableName) {
  if (tableName.empty()) return false;
  TADLThreadSyncGuard guard(FThreadSync, false);
  return FindTableDataByName(tableName) != nullptr;
}

// The pointer comes back without a hold and the lock is released on return. A caller that needs
// the table data to stay uses HoldTableData, which takes the hold under the lock.
TADLTableData* TADLDatabaseData::FindTableData(const TADLCursor& cursor) {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return FindTableDataByName(cursor.TableName());
}

// The first look goes through the virtual FindTableData, so an override takes part in it; the
// second look searches this list directly.
TADLTableData* TADLDatabaseData::FindOrCreateTableData(TADLCursor& cursor) {
  if (TADLTableData* tableData = FindTableData(cursor)) return tableData;
  // Another session may have made it between the two locks.
  TADLThreadSyncGuard guard(FThreadSync, true);
  if (TADLTableData* tableData = FindTableDataByName(cursor.TableName())) return tableData;
  // Runs with the exclusive lock held, and CreateTableData enters the result through AddTableData,
  // which locks again. That works because the writing thread may nest.
  return CreateTableData(cursor);
}

TADLTableData* TADLDatabaseData::HoldTableData(TADLCursor& cursor, TTableDataLookup lookup) {
  // Find and FindOrCreate try the cheap shared lock first. Create skips this block and never looks
  // for an existing table data, so it makes a new one even when the name is already listed.
  if (lookup != TTableDataLookup::Create) {
    TADLThreadSyncGuard guard(FThreadSync, false);
    if (TADLTableData* tableData = FindTableDataByName(cursor.TableName())) {
      // Taken before the guard ends: once the lock is free, another thread could delete the table
      // data and sweep it away if nobody held it.
      tableData->Hold();
      return tableData;
    }
    if (lookup == TTableDataLookup::Find) return nullptr;
  }
  // The shared guard ended with its block above, so this thread no longer reads when it asks to
  // write.
  TADLThreadSyncGuard guard(FThreadSync, true);
  // Another session may have made it between the two locks.
  TADLTableData* tableData =
      lookup == TTableDataLookup::FindOrCreate ? FindTableDataByName(cursor.TableName()) : nullptr;
  if (tableData == nullptr) tableData = CreateTableData(cursor);
  // Still under the exclusive lock, so no other thread can find, delete or free the new table data
  // before it is held.
  tableData->Hold();
  return tableData;
}

TADLCursor* TADLDatabaseData::FindSessionCursor(std::u16string_view tableName, const TADLBaseSession& session,
                                                TADLTableData*& tableData) {
  tableData = nullptr;
  {
    TADLThreadSyncGuard guard(FThreadSync, false);
    tableData = FindTableDataByName(tableName);
    if (tableData == nullptr) return nullptr;
    // Held while its cursor list is read outside the database's lock.
    tableData->Hold();
  }
  TADLCursor* cursor = tableData->FindSessionCursor(session);
  // Done outside the database lock on purpose: if the table was deleted meanwhile and this is the
  // last hold, letting go leads to FreeDeletedTableData, which needs the exclusive lock.
  tableData->LetGo();
  // Without a cursor of the session nothing keeps the table data.
  if (cursor == nullptr) tableData = nullptr;
  return cursor;
}

// The delete comes first, so the table data is already in the deleted list when its last hold goes
// and the sweep can find it. With two holders, the first call here only moves it and drops one
// hold; the other holder's release frees it. The caller must not touch tableData afterwards.
void TADLDatabaseData::FreeHeldTableData(TADLTableData& tableData) {
  DeleteTableData(tableData);
  if (tableData.ReleaseHold()) FreeDeletedTableData();
}

void TADLDatabaseData::DeleteTableData(TADLTableData& tableData) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  // Counted before the mark: a holder that sees the mark go with its last
  // hold then sees a count and waits for this lock to free.
  FDeletedTableDataCount.fetch_add(1);
  tableData.MarkDeleted();
  // A table data no longer in the live list yields nullptr here, so a repeated delete does not
  // enter it twice.
  if (std::unique_ptr<TADLTableData> listed = TakeTableData(FTableDataList, &tableData))
    FDeletedTableDataList.push_back(std::move(listed));
  // Replaces the early increment by the true size. With two entries, the count goes to 3 before
  // the mark; it stays 3 if the table data was moved, and returns to 2 if it was not in the live
  // list.
  FDeletedTableDataCount.store(FDeletedTableDataList.size());
}

void TADLDatabaseData::FreeDeletedTableData() {
  if (FDeletedTableDataCount.load() == 0) return;
  // Declared before the guard: freed once the lock is released.
  std::vector<std::unique_ptr<TADLTableData>> freed;
  TADLThreadSyncGuard guard(FThreadSync, true);
  // Room for the whole list is made before anything moves, so the push_back below cannot allocate
  // and fail halfway, which would leave emptied pointers in the list.
  freed.reserve(FDeletedTableDataList.size());
  // The held ones stay, in their order.
  std::size_t kept = 0;
  // Compacts the list in place. For held, free, held: the first stays in slot 0, the second moves
  // to freed, the third moves down to slot 1, and kept ends at 2.
  for (std::unique_ptr<TADLTableData>& tableData : FDeletedTableDataList) {
    if (!tableData->IsHeld()) {
      freed.push_back(std::move(tableData));
    } else {
      std::unique_ptr<TADLTableData>& slot = FDeletedTableDataList[kept++];
      // While nothing ahead has been freed, the slot is the element itself and stays as it is.
      if (&slot != &tableData) slot = std::move(tableData);
    }
  }
  // Cuts off the tail, whose pointers have all been moved from, so no table data is destroyed here
  // under the lock.
  FDeletedTableDataList.resize(kept);
  FDeletedTableDataCount.store(kept);
}

// Reads the list rather than the atomic count, which runs one ahead for a moment during a delete.
int32_t TADLDatabaseData::DeletedTableDataCount() {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return static_cast<int32_t>(FDeletedTableDataList.size());
}

void TADLDatabaseData::CreateView(TADLBaseSession& /*session*/, std::u16string_view /*viewName*/,
                                  std::unique_ptr<TADLViewDef> /*viewDef*/) {
  throw EADLException(12562, msg::SOperationNotSupported);
}

void TADLDatabaseData::DropView(TADLBaseSession& /*session*/, std::u16string_view /*viewName*/, bool /*cascade*/) {
  throw EADLException(12563, msg::SOperationNotSupported);
}

std::unique_ptr<TADLViewDef> TADLDatabaseData::FindView(TADLBaseSession& /*session*/,
                                                        std::u16string_view /*viewName*/) {
  return nullptr;
}

bool TADLDatabaseData::IsDatabaseNamed(std::string_view /*databaseName*/, std::u16string_view /*databaseNameUnicode*/,
                                       uint32_t nameHash) {
  // Only the hash decides here; both name arguments are ignored. The ANSI name is widened first so
  // that both names go through the same hash function.
  return GetNameHashW(FDatabaseNameUnicode, true) == nameHash ||
         GetNameHashW(rtl::AnsiToWide(FDatabaseName), true) == nameHash;
}

// ---- Lists ------------------------------------------------------------------

void TADLDatabaseData::AddSession(TADLBaseSession& session) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  // The pointer is stored without ownership, so a session must be removed before it is destroyed:
  // GetNewSessionID reads every listed session.
  FSessionList.push_back(&session);
}

void TADLDatabaseData::RemoveSession(TADLBaseSession& session) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  // Does nothing for a session that is not listed.
  std::erase(FSessionList, &session);
}

void TADLDatabaseData::AddTableData(std::unique_ptr<TADLTableData> tableData) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  FTableDataList.push_back(std::move(tableData));
}

// Compares addresses, not names, so a namesake is never taken by mistake. The caller holds the
// exclusive lock and must refresh the deleted count when the list was the deleted one.
std::unique_ptr<TADLTableData> TADLDatabaseData::TakeTableData(std::vector<std::unique_ptr<TADLTableData>>& list,
                                                               TADLTableData* tableData) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.get() == tableData; });
  if (it == list.end()) return nullptr;
  // Moved out before the erase, which would otherwise destroy the table data along with its slot.
  std::unique_ptr<TADLTableData> result = std::move(*it);
  list.erase(it);
  return result;
}

std::unique_ptr<TADLTableData> TADLDatabaseData::RemoveTableData(TADLTableData* tableData) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  std::unique_ptr<TADLTableData> result = TakeTableData(FTableDataList, tableData);
  // Found in the live list, so the deleted list and its count are unchanged.
  if (result) return result;
  result = TakeTableData(FDeletedTableDataList, tableData);
  FDeletedTableDataCount.store(FDeletedTableDataList.size());
  return result;
}

// Frees without asking for holds, so no cursor may still use a table data of this database when it
// is called.
void TADLDatabaseData::FreeAllTableData() {
  std::vector<std::unique_ptr<TADLTableData>> freed;
  {
    TADLThreadSyncGuard guard(FThreadSync, true);
    freed.swap(FTableDataList);
    std::move(FDeletedTableDataList.begin(), FDeletedTableDataList.end(), std::back_inserter(freed));
    FDeletedTableDataList.clear();
    FDeletedTableDataCount.store(0);
  }
  // Destroys them one by one from the front, live ones before deleted ones, with the lock already
  // released.
  for (auto& tableData : freed) tableData.reset();
}

int32_t TADLDatabaseData::GetSessionsCount() {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return static_cast<int32_t>(FSessionList.size());
}

// Tries 1, 2, 3 and so on against the whole list: with sessions 1, 2 and 4 connected the answer is
// 3. The id is not reserved; it counts as taken once a session carrying it has been added.
int32_t TADLDatabaseData::GetNewSessionID() {
  TADLThreadSyncGuard guard(FThreadSync, false);
  int32_t sessionID = 1;
  while (std::any_of(FSessionList.begin(), FSessionList.end(),
                     [&](const TADLBaseSession* session) { return session->SessionID() == sessionID; }))
    ++sessionID;
  return sessionID;
}

// ---- Object ids, cache ------------------------------------------------------

int32_t TADLDatabaseData::GetNewObjectId() {
  std::lock_guard lock(FObjectIdSync);
  int64_t value = FObjectIdSequence.GetNextVal();
  // Checked in 64 bits before the cast, so 2147483648 raises instead of turning into a negative
  // id. The sequence has already advanced by then.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    rtl::RaiseRangeError();
  return static_cast<int32_t>(value);
}

void TADLDatabaseData::ClearCache() {
  if (FPageManager != nullptr) FPageManager->ClearCache();
}

void TADLDatabaseData::ReleaseUnusedPages() {
  // Below the limit a walk would free nothing but stale pages, and visit
  // every cached page to find them.
  if (CacheMemoryAllocated() < CacheReleaseMemoryLimit) return;
  // Held for the whole walk, so no table data can leave the list while its cache is being cleared.
  // Table datas in the deleted list are not visited.
  TADLThreadSyncGuard guard(FThreadSync, false);
  for (const auto& tableData : FTableDataList)
    if (TADLTableCache* cache = tableData->Cache()) cache->ClearSharedCache();
  if (FPageManager != nullptr && FPageManager->Cache() != nullptr) FPageManager->Cache()->ClearSharedCache();
}

// ---- Stored functions -------------------------------------------------------

TADLStoredFunctionManager& TADLDatabaseData::RequireStoredFunctionsManager(int32_t errorCode) const {
  // Each forwarder passes its own code, so the error tells which operation was tried. ClassName is
  // virtual and names the derived kind of database in the message.
  if (!FStoredFunctionsManager)
    throw EADLException(errorCode, msg::SStoredFunctionManagerNotCreated,
                        {ClassName(), FDatabaseName, FDatabaseNameUnicode, FInMemory ? "True" : "False"});
  return *FStoredFunctionsManager;
}

void TADLDatabaseData::CreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) {
  RequireStoredFunctionsManager(12006).CreateStoredFunction(session, sqlScript);
}

void TADLDatabaseData::CreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) {
  RequireStoredFunctionsManager(12105).CreateStoredFunction(storedFunction, sqlScript);
}

void TADLDatabaseData::ParseStoredFunction(TADLBaseSession& session, TADLLexer& lexer, TToken& token,
                                           std::unique_ptr<TADLStoredFunction>& storedFunction,
                                           std::u16string& sqlScript) {
  RequireStoredFunctionsManager(12107).ParseStoredFunction(session, lexer, token, storedFunction, sqlScript);
}

void TADLDatabaseData::DropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) {
  RequireStoredFunctionsManager(12007).DropStoredFunction(session, functionName);
}

void TADLDatabaseData::AlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                           std::u16string_view newSQLScript) {
  RequireStoredFunctionsManager(12208).AlterStoredFunction(session, functionName, newSQLScript);
}

void TADLDatabaseData::AlterStoredFunctionRename(TADLBaseSession& session, std::u16string_view functionName,
                                                 std::u16string_view newFunctionName) {
  RequireStoredFunctionsManager(12224).AlterStoredFunctionRename(session, functionName, newFunctionName);
}

bool TADLDatabaseData::ExecuteStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                             TADLVariant& resultValue, TADLSQLParams* params) {
  return RequireStoredFunctionsManager(12008).ExecuteStoredFunction(session, functionName, resultValue, params);
}

std::u16string TADLDatabaseData::FindStoredFunction(std::u16string_view functionName) {
  return RequireStoredFunctionsManager(12009).FindStoredFunction(functionName);
}

TADLStoredFunction* TADLDatabaseData::GetStoredFunctionByName(std::u16string_view functionName,
                                                              TADLBaseSession& session) {
  return RequireStoredFunctionsManager(12476).GetStoredFunctionByName(functionName, session);
}

TADLStoredFunction* TADLDatabaseData::ParseStoredFunctionParams(TADLBaseSession& session, TADLLexer& lexer,
                                                                TADLStoredFunction* parentFunction, TToken& token,
                                                                std::unique_ptr<TADLExpressions>& params) {
  // The one forwarder that tolerates a missing manager: lexer, token and params are then left as
  // they came.
  if (!FStoredFunctionsManager) return nullptr;
  return FStoredFunctionsManager->ParseStoredFunctionParams(session, lexer, parentFunction, token, params);
}

void TADLDatabaseData::GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                                          bool sortNamesByAlphabet) {
  RequireStoredFunctionsManager(12010).GetStoredFunctions(functionNames, functionSQLScripts, sortNamesByAlphabet);
}

void TADLDatabaseData::GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                                          bool sortNamesByAlphabet) {
  RequireStoredFunctionsManager(12011).GetStoredFunctions(functionNames, functionSQLScripts, sortNamesByAlphabet);
}

void TADLDatabaseData::ExportStoredFunctionsToSQL(std::u16string& sql) {
  RequireStoredFunctionsManager(12138).ExportStoredFunctionsToSQL(sql);
}

// ---- Free routines ----------------------------------------------------------

uint32_t GetRandomStateValue() {
  uint32_t value;
  do {
    // Two equal draws cancel out in the XOR and leave the plain tick count, so the excluded value
    // can come up; the loop then draws again.
    value = static_cast<uint32_t>(rtl::Random(2147483647)) ^ GetCurrentTicks() ^
            static_cast<uint32_t>(rtl::Random(2147483647));
  } while (value == 0xFFFFFFFFu);
  return value;
}

}  // namespace adl
