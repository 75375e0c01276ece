// TADLDiskDatabaseData: one disk database file as every session of the
// process shares it. It creates new files, opens the file for the first
// session and closes it after the last, hands out session ids (slots of the
// session-slot file in shared mode, numbers inside the process in exclusive
// mode), and answers the catalogue questions from the table list. It owns
// the disk page manager and, while open, the system directory, the
// session-slot file and the table list file; the stored-function manager
// lives from the open until the object goes or the next open.
//
// CreateDatabase writes the new file under a unique name in the target's
// directory and moves it over the target only when it is complete, so a
// failed create leaves an existing file as it was.
//
// Catalogue operations take the table-list lock of the page manager
// (shared for questions, exclusive for changes) around a load of the list,
// the work and, for changes, a save. A question whose copy of the list is
// still current (the header's State unchanged) is answered from the copy
// under the lock of the process's threads alone. The forwarders to the table list take
// no lock: the disk table data calls them between InternalLockTableList and
// InternalUnlockTableList.
//
// Threads: connecting and disconnecting run under the database lock taken
// for writing; catalogue work under the table-list lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/session/session.h"
#include "engine/crypto/database/info.h"
#include "engine/table/database/database_data.h"

namespace adl {

class TADLActiveSessionFile;
class TADLDiskPageManager;
class TADLSystemDirectory;
class TADLTableListFile;
struct TADLTableListItem;

class TADLDiskDatabaseData : public TADLDatabaseData {
public:
  // The file's names as the session gives them: the UTF-16 name when not
  // empty, else the ANSI one.
  TADLDiskDatabaseData(std::string_view databaseName, std::u16string_view databaseNameUnicode);
  // An open database is closed without a word (errors are passed over);
  // CheckClosed is the explicit question.
  ~TADLDiskDatabaseData() override;

  const char* ClassName() const override { return "TADLDiskDatabaseData"; }

  // 10499 while the file is open.
  void CheckClosed() const;
  bool IsOpened() const { return FDiskPageManager != nullptr; }

  void ConnectSession(TADLBaseSession& session) override;
  void DisconnectSession(TADLBaseSession& session) override;
  // Takes the object out of the registry of open databases and frees it
  // when no session is connected (10499 first when still open). The object
  // is gone when the call returns true.
  bool FreeIfNoSessions();
  void FreeIfNoSessionsConnected() override { FreeIfNoSessions(); }
  void GetTablesList(TADLBaseSession& session, TADLWideStringList& list) override;
  TADLTableInfoArray GetTablesInfo(bool sortByTableName) override;
  TADLTableState GetTableState(std::u16string_view tableName) override;
  bool TableExists(TADLBaseSession& session, std::u16string_view tableName) override;
  // A disk database has no stream form: 11302 / 11303.
  void LoadDatabaseFromStream(TADLBaseSession& session, rtl::TStream& stream) override;
  void SaveDatabaseToStream(TADLBaseSession& session, rtl::TStream& stream,
                            TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                            int32_t blockSize) override;
  void CreateDatabase(TADLBaseSession& session) override;
  // A new disk table data named after the cursor's table, in the list.
  TADLTableData* CreateTableData(TADLCursor& cursor) override;
  void FlushFileBuffers() override;
  double GetFormatVersion(TADLBaseSession& session) override;
  int32_t GetTotalPageCount(TADLBaseSession& session) override;
  int32_t GetFreePageCount(TADLBaseSession& session) override;
  bool IsDatabaseEncrypted(TADLBaseSession& session) override;
  bool IsDatabaseEncryptedByPassword(TADLBaseSession& session) override;
  bool IsCryptoParamsValid(TADLBaseSession& session) override;
  void MakeExeDatabase(TADLBaseSession& session, std::u16string_view exeFileName,
                       std::u16string_view exeDatabaseFileName) override;
  void RemoveDatabaseFromExe(TADLBaseSession& session) override;
  bool IsArdavelDatabaseFile(TADLBaseSession& session) override;
  std::u16string GetTableComment(std::u16string_view tableName) override;
  void SetTableComment(std::u16string_view tableName, std::u16string_view comment) override;
  void CreateView(TADLBaseSession& session, std::u16string_view viewName,
                  std::unique_ptr<TADLViewDef> viewDef) override;
  void DropView(TADLBaseSession& session, std::u16string_view viewName, bool cascade) override;
  std::unique_ptr<TADLViewDef> FindView(TADLBaseSession& session, std::u16string_view viewName) override;
  // The same file: the hash of the canonical names as a first test, then
  // device and inode (the canonical names where a file is missing). Names
  // that differ only in letter case are two files.
  bool IsDatabaseNamed(std::string_view databaseName, std::u16string_view databaseNameUnicode,
                       uint32_t nameHash) override;

  // The table's entry in the table list and its comment, taken as any
  // question is (lockCode / unlockCode when the table-list lock fails);
  // false when the list holds no table of that name.
  bool ReadTableItem(std::u16string_view tableName, TADLTableListItem& tableItem, std::u16string& comment,
                     int32_t lockCode, int32_t unlockCode);

  // ---- Forwarders to the table list (no lock taken) -------------------------
  bool GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName, TADLTableListItem& tableItem);
  bool GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName, TADLTableListItem& tableItem,
                            std::u16string& comment);
  bool GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName, TADLTableListItem& tableItem,
                            int32_t& itemIndex);
  void UpdateTableItem(int32_t itemIndex, const TADLTableListItem& tableItem, std::u16string_view comment);
  TADLTableState LoadTableState(const TADLTableListItem& tableItem);
  void SaveTableState(const TADLTableListItem& tableItem, const TADLTableState& tableState);
  // The page manager's table-list lock; false when it could not be had (or
  // the database is closed).
  bool InternalLockTableList(bool exclusive);
  bool InternalUnlockTableList();

  // nullptr while closed.
  TADLDiskPageManager* DiskPageManager() const { return FDiskPageManager.get(); }
  TADLTableListFile* TableListFile() const { return FTableListFile.get(); }
  TADLSystemDirectory* SystemDirectory() const { return FSystemDir.get(); }
  const TADLOptions& Options() const { return FOptions; }
  const TADLCryptoInfo& CryptoParams() const { return FCryptoParams; }

private:
  class TTempPageManager;

  void OpenForFirstSession(TADLBaseSession& session);
  void Close();
  // Close for the destructor and the failure paths: errors are passed over.
  void CloseQuietly() noexcept;
  void FreeCatalogueObjects() noexcept;
  // The catalogue pattern: the table-list lock (lockCode "Error locking
  // Tables ..."), a load, the work, the lock released (unlockCode). With
  // notLoadedOnError a failure marks the list not loaded.
  template <typename Work>
  auto UnderTableList(bool exclusive, int32_t lockCode, int32_t unlockCode, bool notLoadedOnError, Work work);
  // The name in force (UTF-16 when not empty), for messages.
  std::u16string DisplayName() const;

  std::unique_ptr<TADLDiskPageManager> FDiskPageManager;
  std::unique_ptr<TADLSystemDirectory> FSystemDir;
  std::unique_ptr<TADLActiveSessionFile> FActiveSessionsFile;
  std::unique_ptr<TADLTableListFile> FTableListFile;
  TADLOptions FOptions;
  TADLCryptoInfo FCryptoParams;
  std::u16string FCanonicalName;
  uint32_t FCanonicalNameHash = 0;
};

}  // namespace adl
