// TADLDatabase: the component through which the program, the dataset
// components and the SQL processor reach one database: it names the
// database and its file, carries the settings the file is created and
// opened with, owns the engine session (a TADLLocalSession) while
// connected, counts the datasets that opened it (RefCount) and forwards
// catalogue and transaction requests to the engine session.
//
// It belongs to a session component (TADLSession): the owner when that is
// a session, else "Default". Connecting and creating run under the
// session's lock. An engine session handed in (SetHandle) or borrowed from
// another component (HandleShared) is never disconnected or freed here.
// Outside an engine start the operations that need a session raise 20007.
// Used by the thread that owns it; RefCount has its own lock, which other
// databases take to read it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/cursor/sql_export_options.h"
#include "engine/core/meta/table_info.h"
#include "engine/dataset/database/database_params.h"
#include "engine/storage/maintenance/backup_header.h"
#include "engine/storage/maintenance/database_operation.h"
#include "rtl/base/scope_guard.h"
#include "rtl/component/component.h"

namespace rtl {
class TStream;
class TStrings;
}

namespace adl {

class TADLBaseSession;
class TADLDataSet;
class TADLLocalSession;
class TADLQuery;
class TADLRegisteredDataSet;
class TADLSession;
class TADLSQLParams;
class TADLVariant;
class TADLWideStringList;

// What a table-wide operation reports its progress for.
enum TADLTableOperation : uint8_t {
  tbopImport,
  tbopExport,
  tbopCopy,
  tbopRestructure,
  tbopRepair,
  tbopBatchAppend,
  tbopBatchUpdate,
  tbopBatchAppendUpdate,
  tbopBatchCopy,
  tbopBatchDelete
};

// One value per field of a record, in field order: what the record events
// are given.
using TADLArrayOfTADLVariant = std::vector<std::unique_ptr<TADLVariant>>;

class TADLDatabase : public rtl::TComponent {
public:
  using TNotifyEvent = std::function<void(TADLDatabase*)>;
  // Progress is 0 to 100; setting abort stops the operation.
  using TProgressEvent =
      std::function<void(rtl::TComponent* sender, double progress, TADLDatabaseOperation operation, bool& abort)>;
  using TTableProgressEvent =
      std::function<void(rtl::TComponent* sender, double progress, TADLTableOperation operation, bool& abort)>;
  // Record events, fired by the datasets around each insert, update and
  // delete: Sender is the dataset's LogComponent; setting abort in a Before
  // event vetoes the operation.
  using TBeforeRecordEvent = std::function<void(TADLDataSet* sender, const std::u16string& tableName,
                                                const TADLArrayOfTADLVariant& fieldValues, bool& abort)>;
  using TAfterRecordEvent = std::function<void(TADLDataSet* sender, const std::u16string& tableName,
                                               const TADLArrayOfTADLVariant& fieldValues)>;
  using TBeforeUpdateRecordEvent =
      std::function<void(TADLDataSet* sender, const std::u16string& tableName,
                         const TADLArrayOfTADLVariant& oldFieldValues, const TADLArrayOfTADLVariant& newFieldValues,
                         bool& abort)>;
  using TAfterUpdateRecordEvent =
      std::function<void(TADLDataSet* sender, const std::u16string& tableName,
                         const TADLArrayOfTADLVariant& oldFieldValues, const TADLArrayOfTADLVariant& newFieldValues)>;
  // Fired by queries around running their SQL.
  using TBeforeExecuteSQLEvent = std::function<void(TADLQuery* sender, bool& abort)>;
  using TAfterExecuteSQLEvent = std::function<void(TADLQuery* sender)>;
  // The hooks of a client/server connection: kept with the component, never
  // fired by a local database.
  using TErrorEvent = std::function<void(rtl::TComponent* sender, int32_t errorCode, int32_t nativeError,
                                         const std::string& errorMessage)>;
  using TReceiveTextMessageEvent = std::function<void(const std::string& text)>;
  using TReceiveUnicodeTextMessageEvent = std::function<void(const std::u16string& text)>;
  using TReceiveBinaryMessageEvent = std::function<void(const char* buffer, int32_t size)>;
  using TReceiveStreamMessageEvent = std::function<void(rtl::TStream& stream)>;

  explicit TADLDatabase(rtl::TComponent* owner);
  ~TADLDatabase() override;
  const char* ClassName() const override { return "TADLDatabase"; }

  // Connects when needed; each call adds one to RefCount.
  void Open();
  // Disconnects whatever RefCount is, closing every registered dataset first.
  void Close();
  bool Connected() const { return FHandle != nullptr; }
  void SetConnected(bool value);

  TADLBaseSession* Handle() const { return FHandle; }
  void SetHandle(TADLBaseSession* value);
  TADLSession* Session() const { return FSession; }
  int32_t RefCount();

  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(std::string_view value);
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(std::string_view value);
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value);
  bool HandleShared() const { return FHandleShared; }
  void SetHandleShared(bool value) { FHandleShared = value; }
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool value);
  // At most one of the two file names is set: setting one empties the other.
  const std::string& DatabaseFileNameAnsi() const { return FDatabaseFileNameAnsi; }
  void SetDatabaseFileNameAnsi(std::string_view value);
  const std::u16string& DatabaseFileNameUnicode() const { return FDatabaseFileNameUnicode; }
  void SetDatabaseFileNameUnicode(std::u16string_view value);
  const std::u16string& DatabaseFileName() const { return FDatabaseFileNameUnicode; }
  void SetDatabaseFileName(std::u16string_view value) { SetDatabaseFileNameUnicode(value); }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  // After a connect: what the engine session really got.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value);
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }
  bool SkipDatabaseNameCheck() const { return FSkipDatabaseNameCheck; }
  void SetSkipDatabaseNameCheck(bool value) { FSkipDatabaseNameCheck = value; }

  TADLOptionsEditor& Options() { return FOptions; }
  TADLLockParamsEditor& LockParams() { return FLockParams; }
  TADLCryptoParamsEditor& CryptoParams() { return FCryptoParams; }
  TADLBackupParamsEditor& BackupParams() { return FBackupParams; }

  // 16.0 while not connected.
  double FormatVersion();
  // 0 while not connected.
  int32_t TotalPageCount();
  int32_t FreePageCount();
  int32_t UsedPageCount() { return TotalPageCount() - FreePageCount(); }
  double Density();
  // Connected, or the database (memory database, open database or file)
  // is there.
  bool Exists();

  // The datasets over this database, in registration order.
  void AddDataSet(TADLRegisteredDataSet* dataSet);
  void RemoveDataset(TADLRegisteredDataSet* dataSet);
  // A statement of a dataset removed the engine database under its feet:
  // a local engine session forgets it without closing it, and the component
  // lets go of that session.
  void CloseEngineSessionWithoutDatabase();
  int32_t DataSetCount() const { return static_cast<int32_t>(FDataSets.size()); }
  TADLRegisteredDataSet* GetDataSet(int32_t index) const { return FDataSets.at(static_cast<size_t>(index)); }
  void CloseDataSets();

  // Connect for the call when not connected, and close again afterwards.
  void GetTablesList(TADLWideStringList& list);
  void GetTablesList(rtl::TStrings& list);
  TADLTableInfoArray GetTablesInfo(bool sortByTableName);
  TADLTableState GetTableState(std::u16string_view tableName);
  // Names ignore case; False for an empty name and when the database
  // cannot be opened.
  bool TableExists(std::u16string_view tableName);
  std::u16string GetTableComment(std::u16string_view tableName);
  void SetTableComment(std::u16string_view tableName, std::u16string_view comment);

  // Stored functions and views of the connected database.
  void CreateStoredFunction(std::u16string_view sqlScript);
  void DropStoredFunction(std::u16string_view functionName);
  void AlterStoredFunction(std::u16string_view functionName, std::u16string_view newSQLScript);
  void AlterStoredFunctionRename(std::u16string_view functionName, std::u16string_view newFunctionName);
  std::u16string FindStoredFunction(std::u16string_view functionName);
  void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts, bool sortNamesByAlphabet);
  void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                          bool sortNamesByAlphabet);
  // False when the database has no such function.
  bool ExecuteStoredFunction(std::u16string_view functionName, TADLVariant& resultValue, TADLSQLParams* params);
  void ExportStoredFunctionsToSQL(std::u16string& sql);
  // A memory database, or a file of format 5.1 or later.
  bool IsStoredFunctionManagerExists();
  void CreateView(std::u16string_view viewName, std::u16string_view selectStatement,
                  const TADLWideStringList* columns, bool withCheckOption, std::u16string_view comment);
  void DropView(std::u16string_view viewName, bool cascade);

  // A local database has no server to send to: "Database is not opened",
  // else "Error - operation is not supported".
  void SendMessage(std::u16string_view text);
  void SendMessage(std::string_view text);
  void SendMessage(const char* buffer, int32_t size);
  void SendMessage(rtl::TStream& stream);

  void FlushFileBuffers();
  bool InTransaction();
  void StartTransaction();
  void Commit(bool flushFileBuffers);
  void Rollback();
  void RemoveAllLocks();
  void ClearCache();

  // Creates the file (or memory database) with the editors' settings; the
  // component stays disconnected.
  void CreateDatabase();
  // Frees an unused memory database, or deletes the file: 11945 while a
  // memory database has sessions, 12166 when the file outlives 100 ms of
  // retries, 12167 for a temporary component. The built-in "MEMORY" stays.
  void DeleteDatabase();
  // Moves the closed database file. A name equal to the current one changes
  // nothing; a move the file system refuses raises and leaves the names.
  void RenameDatabase(std::string_view newDatabaseFileName, std::u16string_view newDatabaseFileNameUnicode);
  void ValidateName(std::string_view name);

  // ---- Streams, executable databases, encryption (database_streams.cpp) ----
  // The database stream of a memory database. Loading refuses a component
  // that is not InMemory (11301) before anything is touched, reads the
  // stream into a new memory database and only when it loaded whole puts
  // it in place of the old one under the component's name; a failure leaves
  // the old database and its datasets as they were.
  void LoadDatabaseFromStream(rtl::TStream& stream);
  // Connects for the call when closed.
  void SaveDatabaseToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm = caNone,
                            uint8_t compressionMode = 1, int32_t blockSize = 102400);
  // The file is named by fileName when given, else by fileNameUnicode. Saving
  // writes a new file beside the old one and replaces it only when whole.
  void LoadDatabaseFromFile(std::string_view fileName, std::u16string_view fileNameUnicode);
  void SaveDatabaseToFile(std::string_view fileName, std::u16string_view fileNameUnicode,
                          TCompressionAlgorithm compressionAlgorithm = caNone, uint8_t compressionMode = 1,
                          int32_t blockSize = 102400);
  // A table-stream collection: the table count (4 bytes, signed) and the
  // table streams. Saving connects for the call when closed; 11609 for a nil
  // list, 11339 / 11342 for the count. SaveAllTablesToStream writes the
  // tables, not the views.
  void SaveTablesToStream(const TADLWideStringList* tableList, rtl::TStream& stream,
                          TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode, int32_t blockSize);
  void SaveAllTablesToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm,
                             uint8_t compressionMode, int32_t blockSize);
  void LoadAllTablesFromStream(rtl::TStream& stream);
  // Connects for the call when closed.
  std::u16string ExportDatabaseToSQL(const TADLDatabaseExportOptions& options);
  // Questions to the file, through the open engine session or one made for
  // the call (a closed component stays closed): 10735 / 10736 / 10737 for a
  // missing database.
  bool IsDatabaseEncrypted();
  bool IsDatabaseEncryptedByPassword();
  // With the encryption editor's parameters.
  bool IsCryptoParamsValid();
  // False for a missing file.
  bool IsArdavelDatabaseFile();
  // On a closed component: 11286 / 11297 for a missing database, 11287 /
  // 11299 unless Exclusive.
  void MakeExeDatabase(std::string_view exeFileName, std::string_view exeDatabaseFileName);
  void RemoveDatabaseFromExe();

  // ---- Maintenance (database_maintenance.cpp) -------------------------------
  // Rebuild the closed disk database (engine/storage/maintenance/
  // database_rebuild.h) through sessions of their own; the new database takes
  // the source file's options and encryption (with the component's
  // password), ChangeDatabaseSettings the ones passed. Progress goes to
  // OnProgress and OnTableProgress. Result: the rebuild finished; the log
  // says why not. 10740 / 10741 / 50029 for a memory or temporary
  // component, 10743 unless Exclusive (but for a copy), 12166 when the file
  // cannot be replaced because another handle holds it.
  // CompactDatabase raises 10739 with the log instead of returning false.
  void CompactDatabase();
  bool RepairDatabase(std::string& log, bool useLowLevelTableAccess);
  bool RepairDatabase(bool useLowLevelTableAccess);
  // Into the file named by newDatabaseFileName when given, else by
  // newDatabaseFileNameUnicode; the source is left as it is.
  bool CopyDatabase(std::string& log, std::string_view newDatabaseFileName,
                    std::u16string_view newDatabaseFileNameUnicode);
  bool CopyDatabase(std::string_view newDatabaseFileName, std::u16string_view newDatabaseFileNameUnicode);
  bool ChangeDatabaseSettings(const TADLOptionsEditor& options, const TADLCryptoParamsEditor& cryptoParams);

  // ---- Backup and restore (database_backup.cpp) -----------------------------
  // A backup file is opened under backupFileName when given, else under
  // backupFileNameUnicode. Backup and Restore need a closed component and
  // take BackupParams (Restore only its password and key); an abort through
  // OnProgress (dbopBackup, dbopRestore) leaves the older files as they were.
  void Backup(std::string_view backupFileName, std::u16string_view backupFileNameUnicode);
  void Restore(std::string_view backupFileName, std::u16string_view backupFileNameUnicode);
  // Whatever the component's state; tables may be nil.
  TADLBackupInfo GetBackupInfo(std::string_view backupFileName, TADLWideStringList* tables,
                               std::u16string_view backupFileNameUnicode);
  bool IsArdavelBackupFile(std::string_view backupFileName, std::u16string_view backupFileNameUnicode);
  bool IsArdavelBackupFileCryptoParamsValid(std::string_view backupFileName,
                                            std::u16string_view backupFileNameUnicode);

  // Stored only (see TErrorEvent).
  const TErrorEvent& OnError() const { return FOnError; }
  void SetOnError(TErrorEvent value) { FOnError = std::move(value); }
  const TNotifyEvent& BeforeServerShutdown() const { return FBeforeServerShutdown; }
  void SetBeforeServerShutdown(TNotifyEvent value) { FBeforeServerShutdown = std::move(value); }
  const TNotifyEvent& AfterServerShutdown() const { return FAfterServerShutdown; }
  void SetAfterServerShutdown(TNotifyEvent value) { FAfterServerShutdown = std::move(value); }
  const TNotifyEvent& BeforeConnectionLost() const { return FBeforeConnectionLost; }
  void SetBeforeConnectionLost(TNotifyEvent value) { FBeforeConnectionLost = std::move(value); }
  const TNotifyEvent& AfterConnectionLost() const { return FAfterConnectionLost; }
  void SetAfterConnectionLost(TNotifyEvent value) { FAfterConnectionLost = std::move(value); }
  const TReceiveTextMessageEvent& OnReceiveTextMessage() const { return FOnReceiveTextMessage; }
  void SetOnReceiveTextMessage(TReceiveTextMessageEvent value) { FOnReceiveTextMessage = std::move(value); }
  const TReceiveUnicodeTextMessageEvent& OnReceiveUnicodeTextMessage() const { return FOnReceiveUnicodeTextMessage; }
  void SetOnReceiveUnicodeTextMessage(TReceiveUnicodeTextMessageEvent value) {
    FOnReceiveUnicodeTextMessage = std::move(value);
  }
  const TReceiveBinaryMessageEvent& OnReceiveBinaryMessage() const { return FOnReceiveBinaryMessage; }
  void SetOnReceiveBinaryMessage(TReceiveBinaryMessageEvent value) { FOnReceiveBinaryMessage = std::move(value); }
  const TReceiveStreamMessageEvent& OnReceiveStreamMessage() const { return FOnReceiveStreamMessage; }
  void SetOnReceiveStreamMessage(TReceiveStreamMessageEvent value) { FOnReceiveStreamMessage = std::move(value); }

  void SetBeforeConnect(TNotifyEvent value) { FBeforeConnect = std::move(value); }
  void SetAfterConnect(TNotifyEvent value) { FAfterConnect = std::move(value); }
  void SetBeforeDisconnect(TNotifyEvent value) { FBeforeDisconnect = std::move(value); }
  void SetAfterDisconnect(TNotifyEvent value) { FAfterDisconnect = std::move(value); }
  void SetOnProgress(TProgressEvent value) { FOnProgress = std::move(value); }
  const TProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnTableProgress(TTableProgressEvent value) { FOnTableProgress = std::move(value); }
  const TTableProgressEvent& OnTableProgress() const { return FOnTableProgress; }
  // Calls OnProgress when assigned; abort is left as the handler sets it.
  void DoProgress(TADLDatabaseOperation operation, bool& abort, double progress);

  void SetBeforeInsertRecord(TBeforeRecordEvent value) { FBeforeInsertRecord = std::move(value); }
  const TBeforeRecordEvent& BeforeInsertRecord() const { return FBeforeInsertRecord; }
  void SetAfterInsertRecord(TAfterRecordEvent value) { FAfterInsertRecord = std::move(value); }
  const TAfterRecordEvent& AfterInsertRecord() const { return FAfterInsertRecord; }
  void SetBeforeUpdateRecord(TBeforeUpdateRecordEvent value) { FBeforeUpdateRecord = std::move(value); }
  const TBeforeUpdateRecordEvent& BeforeUpdateRecord() const { return FBeforeUpdateRecord; }
  void SetAfterUpdateRecord(TAfterUpdateRecordEvent value) { FAfterUpdateRecord = std::move(value); }
  const TAfterUpdateRecordEvent& AfterUpdateRecord() const { return FAfterUpdateRecord; }
  void SetBeforeDeleteRecord(TBeforeRecordEvent value) { FBeforeDeleteRecord = std::move(value); }
  const TBeforeRecordEvent& BeforeDeleteRecord() const { return FBeforeDeleteRecord; }
  void SetAfterDeleteRecord(TAfterRecordEvent value) { FAfterDeleteRecord = std::move(value); }
  const TAfterRecordEvent& AfterDeleteRecord() const { return FAfterDeleteRecord; }
  void SetBeforeExecuteSQL(TBeforeExecuteSQLEvent value) { FBeforeExecuteSQL = std::move(value); }
  const TBeforeExecuteSQLEvent& BeforeExecuteSQL() const { return FBeforeExecuteSQL; }
  void SetAfterExecuteSQL(TAfterExecuteSQLEvent value) { FAfterExecuteSQL = std::move(value); }
  const TAfterExecuteSQLEvent& AfterExecuteSQL() const { return FAfterExecuteSQL; }
  // The Before operations clear abort, then call the handler when one is
  // assigned; the After operations call theirs when assigned.
  void DoBeforeInsertRecord(TADLDataSet* sender, const std::u16string& tableName,
                            const TADLArrayOfTADLVariant& fieldValues, bool& abort);
  void DoAfterInsertRecord(TADLDataSet* sender, const std::u16string& tableName,
                           const TADLArrayOfTADLVariant& fieldValues);
  void DoBeforeUpdateRecord(TADLDataSet* sender, const std::u16string& tableName,
                            const TADLArrayOfTADLVariant& oldFieldValues,
                            const TADLArrayOfTADLVariant& newFieldValues, bool& abort);
  void DoAfterUpdateRecord(TADLDataSet* sender, const std::u16string& tableName,
                           const TADLArrayOfTADLVariant& oldFieldValues, const TADLArrayOfTADLVariant& newFieldValues);
  void DoBeforeDeleteRecord(TADLDataSet* sender, const std::u16string& tableName,
                            const TADLArrayOfTADLVariant& fieldValues, bool& abort);
  void DoAfterDeleteRecord(TADLDataSet* sender, const std::u16string& tableName,
                           const TADLArrayOfTADLVariant& fieldValues);
  void DoBeforeExecuteSQL(TADLQuery* sender, bool& abort);
  void DoAfterExecuteSQL(TADLQuery* sender);

  // For the session component: store without the checks and side effects.
  void SetInMemoryStored(bool value) { FInMemory = value; }
  void SetSessionNameStored(std::string_view value) { FSessionName = value; }
  // Lowers RefCount (not below 0); true when it is 0 and the database does
  // not keep its connection.
  bool ReleaseReference();
  // The session goes: the database closes and forgets it.
  void SessionGone(TADLSession* session);
  // Joins the session SessionName names (the dataset component moves a
  // database of the default session there).
  void AttachSession(bool required);

protected:
  void Loaded() override;

private:
  void CheckDatabaseName();
  void CheckClosed();
  void CheckClosedOrClose();
  void CheckOpen();
  // A new engine session configured as the component: names, kind, file,
  // lock parameters, options and key.
  std::unique_ptr<TADLLocalSession> NewEngineSession() const;
  void CreateEngineSession();
  void FreeEngineSession();
  // Answers a question through the open engine session or one made for the
  // call, under the session's lock.
  template <typename Question>
  auto AskEngineSession(Question question);
  // OnProgress for the storage's whole-database work; empty while none is
  // assigned, so that the work runs without calls.
  TADLDatabaseProgress ProgressSink();
  // The rebuild behind the maintenance operations; settings nullptr takes
  // the source file's.
  bool RebuildDatabase(TADLDatabaseOperation operation, std::string& log, std::u16string_view newFileName,
                       const TADLOptionsEditor* options, const TADLCryptoParamsEditor* cryptoParams,
                       bool useLowLevelTableAccess);
  // Copies the connected engine session's options and encryption back.
  void TakeEngineSettings();
  // The file name in use: the Unicode one when set.
  std::u16string FileNameInUse() const;
  // Of a pair of file names given to a call: the ANSI one when given.
  static std::u16string FileNameOfPair(std::string_view fileName, std::u16string_view fileNameUnicode);
  template <typename Call>
  auto ConnectedForCall(Call call);

  TADLSession* FSession = nullptr;
  TADLBaseSession* FHandle = nullptr;
  std::unique_ptr<TADLBaseSession> FOwnedHandle;
  bool FStreamedConnected = false;
  std::mutex FRefCountSync;
  int32_t FRefCount = 0;
  std::vector<TADLRegisteredDataSet*> FDataSets;
  std::string FDatabaseName;
  std::string FSessionName;
  std::string FDatabaseFileNameAnsi;
  std::u16string FDatabaseFileNameUnicode;
  bool FInMemory = false;
  bool FHandleShared = false;
  bool FKeepConnection = true;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FCaseInsensitive = false;
  bool FTemporary = false;
  bool FSkipDatabaseNameCheck = false;
  bool FDestroying = false;
  // The component's identity in diagnostics.
  uint32_t FSerial;
  TADLOptionsEditor FOptions;
  TADLLockParamsEditor FLockParams;
  TADLCryptoParamsEditor FCryptoParams;
  TADLBackupParamsEditor FBackupParams;
  TNotifyEvent FBeforeConnect, FAfterConnect, FBeforeDisconnect, FAfterDisconnect;
  TProgressEvent FOnProgress;
  TTableProgressEvent FOnTableProgress;
  TBeforeRecordEvent FBeforeInsertRecord, FBeforeDeleteRecord;
  TAfterRecordEvent FAfterInsertRecord, FAfterDeleteRecord;
  TBeforeUpdateRecordEvent FBeforeUpdateRecord;
  TAfterUpdateRecordEvent FAfterUpdateRecord;
  TBeforeExecuteSQLEvent FBeforeExecuteSQL;
  TAfterExecuteSQLEvent FAfterExecuteSQL;
  TErrorEvent FOnError;
  TNotifyEvent FBeforeServerShutdown, FAfterServerShutdown, FBeforeConnectionLost, FAfterConnectionLost;
  TReceiveTextMessageEvent FOnReceiveTextMessage;
  TReceiveUnicodeTextMessageEvent FOnReceiveUnicodeTextMessage;
  TReceiveBinaryMessageEvent FOnReceiveBinaryMessage;
  TReceiveStreamMessageEvent FOnReceiveStreamMessage;
};

// Connects for the call when not connected, and closes again afterwards.
template <typename Call>
auto TADLDatabase::ConnectedForCall(Call call) {
  const bool wasConnected = Connected();
  if (!wasConnected) SetConnected(true);
  return rtl::Finally([&] { return call(*FHandle); }, [&] { SetConnected(wasConnected); });
}

}  // namespace adl
