// TADLDatabaseData: one open database as every session of the process
// shares it (a database file, or the built-in "MEMORY" and "TEMP"): the
// connected sessions, the table datas of the tables opened so far, the
// source of object ids, the page manager, the lock parameters and the
// stored-function catalogue.
//
// The storage layer derives its disk, memory and temporary kinds from it,
// supplies the abstract operations and sets the page manager (which it
// owns) and the stored-function manager (owned here). Tables are found by
// their name ignoring case: the upper-cased name hash narrows the search,
// the names themselves decide (IsSameName).
//
// Ownership: the database data owns its table datas; a table data leaves
// the list through RemoveTableData, whose caller frees it after the call,
// only while no cursor holds it (HoldTableData). A table data whose table
// is gone leaves the list at once (DeleteTableData) for the deleted list,
// where lookups by name no longer find it, and is freed with its last hold
// (FreeDeletedTableData). Sessions are not owned.
//
// Locks: the database lock (Lock/Unlock, "no nested locks" across threads;
// the writing thread may nest) guards both lists: shared for lookups,
// exclusive for changes. Object ids have a lock of their own, so that any
// thread may draw one whatever it holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/meta/sequence_defs.h"
#include "engine/core/meta/table_info.h"
#include "engine/core/compress/codecs.h"
#include "engine/core/sync/read_write_lock.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/table/database/stored_function_manager.h"

namespace rtl {
class TStream;
}

namespace adl {

class TADLBaseSession;
class TADLCursor;
class TADLPageManager;
class TADLTableData;
class TADLViewDef;

// How a cursor obtains its table data (TADLDatabaseData::HoldTableData).
enum class TTableDataLookup { Find, FindOrCreate, Create };

class TADLDatabaseData {
public:
  TADLDatabaseData();
  // Frees every table data and the stored-function manager. The page
  // manager is the subclass's: its destructor frees the table datas first
  // (FreeAllTableData), since their caches run on the page manager's.
  virtual ~TADLDatabaseData();
  TADLDatabaseData(const TADLDatabaseData&) = delete;
  TADLDatabaseData& operator=(const TADLDatabaseData&) = delete;

  virtual const char* ClassName() const { return "TADLDatabaseData"; }

  // ---- Overridable operations (base behaviour as written) -------------
  // Appends the name of every table data.
  virtual void InternalGetTablesList(TADLBaseSession& session, TADLWideStringList& list);
  virtual void ConnectSession(TADLBaseSession& session) { AddSession(session); }
  virtual void DisconnectSession(TADLBaseSession& session) { RemoveSession(session); }
  virtual void FreeIfNoSessionsConnected() {}
  // InternalGetTablesList under the shared lock.
  virtual void GetTablesList(TADLBaseSession& session, TADLWideStringList& list);
  // Name, comment, state and creation date of every table data, in list
  // order or by name ignoring case.
  virtual TADLTableInfoArray GetTablesInfo(bool sortByTableName);
  // All zero for an empty name or a table not open here.
  virtual TADLTableState GetTableState(std::u16string_view tableName);
  virtual bool TableExists(TADLBaseSession& session, std::u16string_view tableName);
  virtual void LoadDatabaseFromStream(TADLBaseSession& session, rtl::TStream& stream) = 0;
  virtual void SaveDatabaseToStream(TADLBaseSession& session, rtl::TStream& stream,
                                    TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                                    int32_t blockSize) = 0;
  virtual void CreateDatabase(TADLBaseSession& /*session*/) {}
  // Makes the table data of the subclass's kind for the cursor's table and
  // enters it in the list (AddTableData).
  virtual TADLTableData* CreateTableData(TADLCursor& cursor) = 0;
  // Under the shared lock, the table data of the cursor's table name.
  virtual TADLTableData* FindTableData(const TADLCursor& cursor);
  // FindTableData, else, looking again under the exclusive lock so that two
  // sessions opening one table get one table data, CreateTableData.
  virtual TADLTableData* FindOrCreateTableData(TADLCursor& cursor);
  // The cursor's table data, found, found or else created (looking again
  // under the exclusive lock), or created anew, held (TADLTableData::Hold)
  // before the lock is released, so that nothing frees it before the cursor
  // opens it or lets go of it; nullptr when Find finds none.
  TADLTableData* HoldTableData(TADLCursor& cursor, TTableDataLookup lookup);
  // A cursor of session that has the table tableName open here, with
  // tableData set to that table's data;
  // nullptr when none has. Only the session's own thread may use the
  // answer: that cursor keeps the table open until the session itself
  // closes it.
  TADLCursor* FindSessionCursor(std::u16string_view tableName, const TADLBaseSession& session,
                                TADLTableData*& tableData);
  // Gives back a hold on a table data whose table is gone (deleted, or a
  // create or load that failed) after DeleteTableData, and frees it unless
  // another cursor still holds it: that one's LetGo frees it in its turn.
  void FreeHeldTableData(TADLTableData& tableData);
  // Marks the table data deleted and moves it from the list to the
  // deleted list (under the exclusive lock; one out of the list already
  // is only marked).
  void DeleteTableData(TADLTableData& tableData);
  // Frees every table data of the deleted list that nobody holds.
  void FreeDeletedTableData();
  int32_t DeletedTableDataCount();
  virtual void FlushFileBuffers() {}
  virtual double GetFormatVersion(TADLBaseSession& /*session*/) { return 0; }
  virtual int32_t GetTotalPageCount(TADLBaseSession& /*session*/) { return 0; }
  virtual int32_t GetFreePageCount(TADLBaseSession& /*session*/) { return 0; }
  virtual bool IsDatabaseEncrypted(TADLBaseSession& /*session*/) { return false; }
  virtual bool IsDatabaseEncryptedByPassword(TADLBaseSession& /*session*/) { return true; }
  virtual bool IsCryptoParamsValid(TADLBaseSession& /*session*/) { return true; }
  virtual void MakeExeDatabase(TADLBaseSession& /*session*/, std::u16string_view /*exeFileName*/,
                               std::u16string_view /*exeDatabaseFileName*/) {}
  virtual void RemoveDatabaseFromExe(TADLBaseSession& /*session*/) {}
  virtual bool IsArdavelDatabaseFile(TADLBaseSession& /*session*/) { return false; }
  virtual std::u16string GetTableComment(std::u16string_view /*tableName*/) { return {}; }
  virtual void SetTableComment(std::u16string_view /*tableName*/, std::u16string_view /*comment*/) {}
  // 12562 / 12563 "Error - operation is not supported" here.
  virtual void CreateView(TADLBaseSession& session, std::u16string_view viewName, std::unique_ptr<TADLViewDef> viewDef);
  virtual void DropView(TADLBaseSession& session, std::u16string_view viewName, bool cascade);
  // A copy the caller owns; nullptr when none.
  virtual std::unique_ptr<TADLViewDef> FindView(TADLBaseSession& session, std::u16string_view viewName);
  // Whether a lookup of a disk database by these names (nameHash: the
  // upper-cased hash of the name in force) finds this one. Here: nameHash
  // equals the hash of either of its names, so that a built-in name in any
  // letter case, and an empty name for "MEMORY", find the built-in
  // databases. A database file compares the files the names lead to.
  virtual bool IsDatabaseNamed(std::string_view databaseName, std::u16string_view databaseNameUnicode,
                               uint32_t nameHash);

  // ---- Locks and lists ---------------------------------------------------
  void Lock(bool exclusive) { FThreadSync.Lock(exclusive); }
  void Unlock() { FThreadSync.Unlock(); }
  // Each under the exclusive lock.
  void AddSession(TADLBaseSession& session);
  void RemoveSession(TADLBaseSession& session);
  void AddTableData(std::unique_ptr<TADLTableData> tableData);
  // Takes the table data out of the list or the deleted list; the caller
  // frees it (nullptr when it is in neither).
  std::unique_ptr<TADLTableData> RemoveTableData(TADLTableData* tableData);
  // Frees every table data, deleted ones too (a failure while one goes is
  // passed over; it leaves the list all the same).
  void FreeAllTableData();
  int32_t GetSessionsCount();
  int32_t SessionsCount() { return GetSessionsCount(); }
  // The smallest id from 1 up that no connected session has.
  int32_t GetNewSessionID();
  // The table datas, for the storage layer's own walks (under Lock).
  const std::vector<std::unique_ptr<TADLTableData>>& TableDataList() const { return FTableDataList; }

  // ---- Object ids, cache -------------------------------------------------
  // The object-id sequence's next value; past the 32-bit range a range
  // error (ERangeError).
  int32_t GetNewObjectId();
  TADLSequenceDef& ObjectIdSequence() { return FObjectIdSequence; }
  // The page manager's ClearCache when there is one.
  void ClearCache();
  // Frees the cached pages of this database that nobody uses, in every
  // table's cache and the database's, once the engine's memory has reached
  // the cache's release limit: what the cache manager's pass does, at once.
  void ReleaseUnusedPages();

  // ---- Stored functions --------------------------------------------------
  // Forwarded to the stored-function manager. Without one, each raises
  // "Error - Stored Function Manager is not created. ..." with its own code
  // (12006, 12105, 12107, 12007, 12208, 12224, 12008, 12009, 12476, 12010,
  // 12011, 12138 in the order declared); ParseStoredFunctionParams answers
  // nullptr instead.
  void CreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript);
  void CreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript);
  void ParseStoredFunction(TADLBaseSession& session, TADLLexer& lexer, TToken& token,
                           std::unique_ptr<TADLStoredFunction>& storedFunction, std::u16string& sqlScript);
  void DropStoredFunction(TADLBaseSession& session, std::u16string_view functionName);
  void AlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                           std::u16string_view newSQLScript);
  void AlterStoredFunctionRename(TADLBaseSession& session, std::u16string_view functionName,
                                 std::u16string_view newFunctionName);
  bool ExecuteStoredFunction(TADLBaseSession& session, std::u16string_view functionName, TADLVariant& resultValue,
                             TADLSQLParams* params);
  std::u16string FindStoredFunction(std::u16string_view functionName);
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view functionName, TADLBaseSession& session);
  TADLStoredFunction* ParseStoredFunctionParams(TADLBaseSession& session, TADLLexer& lexer,
                                                TADLStoredFunction* parentFunction, TToken& token,
                                                std::unique_ptr<TADLExpressions>& params);
  void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts, bool sortNamesByAlphabet);
  void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                          bool sortNamesByAlphabet);
  void ExportStoredFunctionsToSQL(std::u16string& sql);
  TADLStoredFunctionManager* StoredFunctionsManager() const { return FStoredFunctionsManager.get(); }

  // ---- Properties --------------------------------------------------------
  const std::string& DatabaseName() const { return FDatabaseName; }
  const std::u16string& DatabaseNameUnicode() const { return FDatabaseNameUnicode; }
  TADLPageManager* PageManager() const { return FPageManager; }
  bool InMemory() const { return FInMemory; }
  bool Temporary() const { return FTemporary; }
  TADLLockParams& LockParams() { return FLockParams; }

protected:
  void SetDatabaseName(std::string_view value) { FDatabaseName = value; }
  void SetDatabaseNameUnicode(std::u16string_view value) { FDatabaseNameUnicode = value; }
  void SetPageManager(TADLPageManager* value) { FPageManager = value; }
  void SetInMemory(bool value) { FInMemory = value; }
  void SetTemporary(bool value) { FTemporary = value; }
  void SetStoredFunctionsManager(std::unique_ptr<TADLStoredFunctionManager> value) {
    FStoredFunctionsManager = std::move(value);
  }

private:
  // The first table data of that name not marked deleted; the caller holds
  // the lock.
  TADLTableData* FindTableDataByName(std::u16string_view tableName) const;
  // Takes tableData out of list; nullptr when it is not there.
  static std::unique_ptr<TADLTableData> TakeTableData(std::vector<std::unique_ptr<TADLTableData>>& list,
                                                      TADLTableData* tableData);
  // The manager, or the "not created" error with the operation's code.
  TADLStoredFunctionManager& RequireStoredFunctionsManager(int32_t errorCode) const;

  TADLReadWriteThreadSyncByCriticalSections FThreadSync;
  std::vector<TADLBaseSession*> FSessionList;
  std::vector<std::unique_ptr<TADLTableData>> FTableDataList;
  std::vector<std::unique_ptr<TADLTableData>> FDeletedTableDataList;
  // The deleted list's size, set under the lock with every change of it, so
  // that a free with nothing to free (most calls: every temporary table's
  // close and create asks) takes no lock. A delete raises it before it sets
  // the deleted mark: whoever sees the mark (its last hold going) sees the
  // count too, and waits for the lock that the delete still holds.
  std::atomic<std::size_t> FDeletedTableDataCount{0};
  std::string FDatabaseName;
  std::u16string FDatabaseNameUnicode;
  std::mutex FObjectIdSync;
  TADLSequenceDef FObjectIdSequence;
  TADLPageManager* FPageManager = nullptr;
  bool FInMemory = false;
  bool FTemporary = false;
  TADLLockParams FLockParams;
  std::unique_ptr<TADLStoredFunctionManager> FStoredFunctionsManager;
};

// Holds a database's lock (Lock / Unlock) for a scope.
class TADLDatabaseLock {
public:
  TADLDatabaseLock(TADLDatabaseData& database, bool exclusive) : FDatabase(database) { FDatabase.Lock(exclusive); }
  ~TADLDatabaseLock() { FDatabase.Unlock(); }
  TADLDatabaseLock(const TADLDatabaseLock&) = delete;
  TADLDatabaseLock& operator=(const TADLDatabaseLock&) = delete;

private:
  TADLDatabaseData& FDatabase;
};

// A random 32-bit value other than 0xFFFFFFFF (-1): two draws of the
// process generator and the tick count, mixed. Seeds new table ids and
// table states.
uint32_t GetRandomStateValue();

}  // namespace adl
