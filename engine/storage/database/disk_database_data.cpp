/*
 * Shares one database file among the sessions of a process. The first ConnectSession opens the
 * page manager and, on top of it, the system directory, the slot file and the table list; the last
 * DisconnectSession takes them down again. These helpers hold plain pointers to the page manager,
 * so they are built after it and freed before it. FDiskPageManager is the mark of an open
 * database: it is set last on opening, and the other methods test it. Catalogue calls go through
 * UnderTableList, while questions about the file itself borrow the open page manager or make a
 * temporary one.
 */
#include "engine/storage/database/disk_database_data.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/files.h"
#include "engine/core/text/name_hash.h"
#include "engine/crypto/database/header.h"
#include "engine/storage/catalog/stored_function_file.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/database/session_crypto_params.h"
#include "engine/storage/internal/active_session_file.h"
#include "engine/storage/internal/system_directory.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/table/disk_table_data.h"
#include "engine/table/database/database_registry.h"
#include "engine/table/database/stored_function_catalog.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/file/safe_replace.h"
#include "rtl/stream/file_stream.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// The UTF-16 name wins whenever it is not empty; the ANSI name is converted only as the fallback.
std::u16string FileNameOf(std::string_view name, std::u16string_view nameUnicode) {
  return nameUnicode.empty() ? rtl::AnsiToWide(name) : std::u16string(nameUnicode);
}

// The session's encryption parameters; nullptr for a session without any.
TADLCryptoInfo* SessionCryptoParams(TADLBaseSession& session) {
  auto* holder = dynamic_cast<TADLSessionCryptoParams*>(&session);
  return holder != nullptr ? &holder->CryptoParams() : nullptr;
}

// A session without parameters yields a default-constructed value, so callers need no null test.
TADLCryptoInfo SessionCryptoCopy(TADLBaseSession& session) {
  const TADLCryptoInfo* params = SessionCryptoParams(session);
  return params != nullptr ? *params : TADLCryptoInfo{};
}

// Does nothing for a session that has no place for parameters.
void SetSessionCrypto(TADLBaseSession& session, const TADLCryptoInfo& value) {
  if (TADLCryptoInfo* params = SessionCryptoParams(session)) *params = value;
}

// The database lock for the scope.
class TDatabaseLock {
public:
  // Lock runs in the constructor body: if it throws, the destructor does not run and nothing is
  // unlocked that was never locked.
  TDatabaseLock(TADLDatabaseData& database, bool exclusive) : FDatabase(database) { FDatabase.Lock(exclusive); }
  ~TDatabaseLock() { FDatabase.Unlock(); }
  TDatabaseLock(const TDatabaseLock&) = delete;
  TDatabaseLock& operator=(const TDatabaseLock&) = delete;

private:
  TADLDatabaseData& FDatabase;
};

// Takes a null pointer, a page manager whose file never opened and an open one alike, which lets
// failure paths call it at any stage. The pointer is null afterwards.
void CloseAndFree(std::unique_ptr<TADLDiskPageManager>& pageManager) noexcept {
  if (!pageManager) return;
  try {
    if (pageManager->IsDatabaseOpened()) pageManager->CloseDatabase();
  } catch (const rtl::Exception&) {
    // Closing drops the handle whatever else fails.
  }
  pageManager.reset();
}

}  // namespace

// The page manager for a question about a file that may be closed: the open
// one, else a temporary one over the session's file, opened read-only,
// shared and without the key check, and freed with this object.
class TADLDiskDatabaseData::TTempPageManager {
public:
  TTempPageManager(TADLDiskDatabaseData& database, TADLBaseSession& session, bool open) {
    // The open page manager is borrowed: FOwned stays empty, so the destructor leaves the shared
    // file open.
    if (database.FDiskPageManager) {
      FPageManager = database.FDiskPageManager.get();
      return;
    }
    FOwned = std::make_unique<TADLDiskPageManager>(database.LockParams());
    FPageManager = FOwned.get();
    // Without `open` the page manager has no file yet; the callers that ask for this pass the file
    // name to the method they call.
    if (!open) return;
    // A variable and not a literal, because OpenDatabase takes this argument by reference and can
    // change it, as OpenForFirstSession relies on.
    bool readOnly = true;
    FOwned->OpenDatabase(session.DatabaseFileName(), session.DatabaseFileNameUnicode(), readOnly, false, true);
  }
  ~TTempPageManager() { CloseAndFree(FOwned); }
  TTempPageManager(const TTempPageManager&) = delete;
  TTempPageManager& operator=(const TTempPageManager&) = delete;

  TADLDiskPageManager& operator*() const { return *FPageManager; }
  TADLDiskPageManager* operator->() const { return FPageManager; }

private:
  std::unique_ptr<TADLDiskPageManager> FOwned;
  TADLDiskPageManager* FPageManager = nullptr;
};

// The hash is computed from FCanonicalName, so that member must stay declared before
// FCanonicalNameHash. Both are fixed here for the object's life, while opening the file replaces
// the ordinary names with those of the session.
TADLDiskDatabaseData::TADLDiskDatabaseData(std::string_view databaseName, std::u16string_view databaseNameUnicode)
    : FCanonicalName(rtl::CanonicalFileName(FileNameOf(databaseName, databaseNameUnicode))),
      FCanonicalNameHash(GetNameHashW(FCanonicalName, true)) {
  SetDatabaseName(databaseName);
  SetDatabaseNameUnicode(databaseNameUnicode);
  SetInMemory(false);
  SetTemporary(false);
}

TADLDiskDatabaseData::~TADLDiskDatabaseData() {
  CloseQuietly();
  // The parameters carry the session's key and password, so they are wiped explicitly instead of
  // merely being released with the object.
  FCryptoParams.Wipe();
  FCryptoParams = TADLCryptoInfo{};
}

std::u16string TADLDiskDatabaseData::DisplayName() const {
  return FileNameOf(DatabaseName(), DatabaseNameUnicode());
}

void TADLDiskDatabaseData::CheckClosed() const {
  if (FDiskPageManager) throw EADLException(10499, msg::SDatabaseFileNotClosed);
}

// The caller's hash is ignored, since the stored one is taken over the canonical name and the
// asked name must be hashed the same way. An empty name matches nothing.
bool TADLDiskDatabaseData::IsDatabaseNamed(std::string_view databaseName, std::u16string_view databaseNameUnicode,
                                           uint32_t /*nameHash*/) {
  const std::u16string asked = rtl::CanonicalFileName(FileNameOf(databaseName, databaseNameUnicode));
  if (asked.empty() || GetNameHashW(asked, true) != FCanonicalNameHash) return false;
  rtl::TFileIdentity mine;
  rtl::TFileIdentity theirs;
  // The identities decide only when both files can be looked up; if either lookup fails, the
  // canonical names are compared instead.
  if (rtl::GetFileIdentity(FCanonicalName, mine) && rtl::GetFileIdentity(asked, theirs)) return mine == theirs;
  return asked == FCanonicalName;
}

// ---- Open, connect, disconnect, close ----------------------------------------

void TADLDiskDatabaseData::OpenForFirstSession(TADLBaseSession& session) {
  if (FDiskPageManager) throw EADLException(10498, msg::SDatabaseFileInUse, {DisplayName()});
  LockParams() = session.LockParams();
  SetDatabaseName(session.DatabaseFileName());
  SetDatabaseNameUnicode(session.DatabaseFileNameUnicode());
  FCryptoParams = SessionCryptoCopy(session);
  auto pageManager = std::make_unique<TADLDiskPageManager>(LockParams());
  pageManager->CryptoInfo() = FCryptoParams;
  try {
    // Goes in as the session's wish and comes back as the mode the file was really opened in,
    // which the session then takes over.
    bool readOnly = session.ReadOnly();
    pageManager->OpenDatabase(session.DatabaseFileName(), session.DatabaseFileNameUnicode(), readOnly,
                              session.Exclusive(), false);
    session.SetReadOnly(readOnly);
    // Read back after the open, so that the parameters kept here are those the page manager ended
    // up with. For an unencrypted file the mode is set to one fixed value, whatever the session
    // had asked for.
    FCryptoParams = pageManager->CryptoInfo();
    if (FCryptoParams.CryptoAlgorithm == craNone) FCryptoParams.CryptoMode = acmCTS;
    FSystemDir = std::make_unique<TADLSystemDirectory>(pageManager.get());
    // The directory must be loaded first: the calls below ask it for the first page of each
    // internal file.
    FSystemDir->LoadDirectory();
    FActiveSessionsFile = std::make_unique<TADLActiveSessionFile>(pageManager.get(), LockParams());
    FActiveSessionsFile->OpenFile(FSystemDir->GetFileFirstPageNo(dbftActiveSessionsList));
    FTableListFile = std::make_unique<TADLTableListFile>(pageManager.get());
    FTableListFile->OpenFile(FSystemDir->GetFileFirstPageNo(dbftTablesList));
    // Formats before 5.1 have no stored functions; without a catalogue
    // from the SQL layer the database has no manager either.
    int32_t storedFunctionsPage = FSystemDir->GetFileFirstPageNo(dbftStoredFunctionManager);
    std::unique_ptr<TADLStoredFunctionCatalog> catalog;
    if (storedFunctionsPage != -1 && pageManager->OffsetToSFMHeader() > 0) catalog = CreateStoredFunctionCatalog(*this);
    // A null manager is set as well, which replaces one left from an earlier open of the same
    // object.
    SetStoredFunctionsManager(catalog ? std::make_unique<TADLDiskStoredFunctionManager>(
                                            pageManager.get(), std::move(catalog), false, storedFunctionsPage)
                                      : nullptr);
  } catch (...) {
    // The catalogue objects point into the page manager and have to go before it does.
    FreeCatalogueObjects();
    CloseAndFree(pageManager);
    throw;
  }
  // The sizes and the session limit come from the file's header and override what the session
  // asked for; the retry count is taken from the session's options.
  const TADLDBHeader& header = pageManager->DBHeader();
  FOptions.MaxSessionCount = header.MaxSessionCount;
  FOptions.PageSize = header.PageSize;
  FOptions.ExtentPageCount = header.ExtentPageCount;
  FOptions.RandomSearchRetryCount = session.Options().RandomSearchRetryCount;
  // The base class gets a plain pointer. Moving the owner in the next step does not change the
  // address, so it stays valid until Close sets it to null.
  SetPageManager(pageManager.get());
  FDiskPageManager = std::move(pageManager);
}

void TADLDiskDatabaseData::ConnectSession(TADLBaseSession& session) {
  // The whole connect runs under the lock: the slot file is not thread-safe.
  TDatabaseLock lock(*this, true);
  // Remembers whether this call opened the file, because only then may a failure below close it;
  // otherwise other sessions may be using it.
  const bool opened = !FDiskPageManager;
  if (opened) OpenForFirstSession(session);
  bool slotTaken = false;
  int32_t sessionID = -1;
  try {
    const bool exclusive = FDiskPageManager->Exclusive();
    // In exclusive mode a number from this process is enough. In shared mode the id is a slot of
    // the file, which must be given back on failure and on disconnect.
    if (exclusive) {
      sessionID = GetNewSessionID();
    } else {
      sessionID = FActiveSessionsFile->Connect();
      slotTaken = true;
    }
    session.SetSessionID(sessionID);
    const TADLDBHeader& header = FDiskPageManager->DBHeader();
    // A shared file is held to the smaller of its own limit and the engine's; an exclusive one
    // ignores the limit in its header.
    const uint32_t limit = exclusive ? MaxSessionLimit : std::min(header.MaxSessionCount, MaxSessionLimit);
    TADLOptions& options = session.Options();
    options.MaxSessionCount = header.MaxSessionCount;
    options.PageSize = header.PageSize;
    options.ExtentPageCount = header.ExtentPageCount;
    SetSessionCrypto(session, FCryptoParams);
    // The count does not include this session yet. With a limit of 10, a count of 9 lets it in and
    // a count of 10 raises 10843.
    if (static_cast<uint32_t>(SessionsCount()) >= limit)
      throw EADLException(10843, msg::SMaxSessionsExceeded, {int64_t{limit}});
    // Tests the id apart from the count: with a limit of 10, id 10 passes and id 11 raises 11334,
    // even if few sessions are connected here.
    if (static_cast<uint32_t>(sessionID) > limit)
      throw EADLException(11334, msg::SMaxSessionsExceeded, {int64_t{limit}});
    AddSession(session);
  } catch (...) {
    // A refused session gives its slot back, or it stays taken until the
    // process ends.
    if (slotTaken) {
      try {
        FActiveSessionsFile->Disconnect(sessionID);
      } catch (const rtl::Exception&) {
      }
    }
    if (opened) CloseQuietly();
    throw;
  }
}

void TADLDiskDatabaseData::DisconnectSession(TADLBaseSession& session) {
  TDatabaseLock lock(*this, true);
  RemoveSession(session);
  // An exclusive database took no slot in ConnectSession, so there is none to return. The slot has
  // to be returned before Close frees the slot file object.
  if (FDiskPageManager && !FDiskPageManager->Exclusive()) FActiveSessionsFile->Disconnect(session.SessionID());
  // The last session closes the file, but the object stays registered until FreeIfNoSessions
  // removes it.
  if (SessionsCount() <= 0) Close();
}

bool TADLDiskDatabaseData::FreeIfNoSessions() {
  TADLDatabaseRegistry& registry = DatabaseRegistry();
  // Held from the session count to the end of the object, so code that takes the same lock never
  // sees the registry between the test and the removal.
  TADLThreadSyncGuard guard(registry.Sync(), true);
  if (SessionsCount() > 0) return false;
  CheckClosed();
  // Freed when `self` goes, before the registry's lock is released.
  std::unique_ptr<TADLDatabaseData> self = registry.Unregister(this);
  // The result is computed before `self` is destroyed. From then on `this` is gone, so no member
  // may be used after this point.
  return self != nullptr;
}

void TADLDiskDatabaseData::FreeCatalogueObjects() noexcept {
  FActiveSessionsFile.reset();
  FTableListFile.reset();
  FSystemDir.reset();
}

// Takes the layers down from the top: table data, catalogue objects, the base class's pointer,
// then the page manager. On a closed database it ends at the null test, so it can be called again.
void TADLDiskDatabaseData::Close() {
  FreeAllTableData();
  FreeCatalogueObjects();
  SetPageManager(nullptr);
  // Moving the owner out marks the database as closed before CloseDatabase runs, so an error there
  // cannot leave it half open.
  std::unique_ptr<TADLDiskPageManager> pageManager = std::move(FDiskPageManager);
  if (!pageManager) return;
  try {
    pageManager->CloseDatabase();
  } catch (...) {
    pageManager.reset();
    throw;
  }
}

void TADLDiskDatabaseData::CloseQuietly() noexcept {
  try {
    Close();
  } catch (const rtl::Exception&) {
    // The page manager is gone all the same.
  }
}

// ---- Create ---------------------------------------------------------------------

void TADLDiskDatabaseData::CreateDatabase(TADLBaseSession& session) {
  LockParams() = session.LockParams();
  FCryptoParams = SessionCryptoCopy(session);
  FOptions = session.Options();
  // The page size is passed on as 16 bits below. Without this test 65536 would be cut to 0.
  if (FOptions.PageSize > 65535) rtl::RaiseRangeError();
  const std::u16string target = FileNameOf(session.DatabaseFileName(), session.DatabaseFileNameUnicode());
  if (target.empty()) throw EADLException(30374, msg::SBlankFileName);
  // Builds the exception without throwing it, so that the busy file and the failed replacement
  // report the target and system message in the same form.
  auto cannotCreate = [&](int code) {
    return EADLException(30361, msg::SCannotCreateDatabaseFile, {target, code, rtl::SysErrorMessage(code)});
  };
  if (rtl::IsFileInUse(target)) throw cannotCreate(EBUSY);
  // The new file is built beside the target and replaces it only when it is
  // complete: a create that fails leaves the old file as it was, and the
  // replacement deletes the new one.
  std::optional<rtl::TFileReplacement> replacement;
  try {
    replacement.emplace(target);
  } catch (const rtl::EOSError& e) {
    throw cannotCreate(e.ErrorCode());
  }
  auto pageManager = std::make_unique<TADLDiskPageManager>(LockParams());
  pageManager->CryptoInfo() = FCryptoParams;
  try {
    pageManager->CreateAndOpenDatabase("", replacement->Name(), FOptions.MaxSessionCount,
                                       static_cast<uint16_t>(FOptions.PageSize), FOptions.ExtentPageCount, true);
    TADLSystemDirectory directoryFile(pageManager.get());
    TADLActiveSessionFile sessionSlots(pageManager.get(), LockParams());
    TADLTableListFile tableList(pageManager.get());
    // The directory has to exist before files can be entered in it. Each inner CreateFile builds
    // one internal file, and its result is entered under the type by which OpenForFirstSession
    // later looks up the first page. SaveDirectory follows once all three entries are made.
    directoryFile.CreateDirectory();
    directoryFile.CreateFile(dbftActiveSessionsList, sessionSlots.CreateFile(FOptions.MaxSessionCount));
    directoryFile.CreateFile(dbftTablesList, tableList.CreateFile());
    directoryFile.CreateFile(dbftStoredFunctionManager,
                             TADLDiskStoredFunctionManager::CreateFile(pageManager.get(), TADLSFMHeader{}));
    directoryFile.SaveDirectory();
    pageManager->FlushFileBuffers();
    // The file is closed and its page manager freed before Commit, so no handle of this method is
    // open when the new file takes the target's name.
    pageManager->CloseDatabase();
    pageManager.reset();
    replacement->Commit();
  } catch (...) {
    CloseAndFree(pageManager);
    throw;
  }
}

TADLTableData* TADLDiskDatabaseData::CreateTableData(TADLCursor& cursor) {
  auto tableData = std::make_unique<TADLDiskTableData>(this);
  tableData->SetTableName(cursor.TableName());
  // The plain pointer is fetched before the move, which empties tableData. The list owns the
  // object from then on and the caller must not free it.
  TADLTableData* result = tableData.get();
  AddTableData(std::move(tableData));
  return result;
}

void TADLDiskDatabaseData::LoadDatabaseFromStream(TADLBaseSession& /*session*/, rtl::TStream& /*stream*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

void TADLDiskDatabaseData::SaveDatabaseToStream(TADLBaseSession& /*session*/, rtl::TStream& /*stream*/,
                                                TADLCompressionAlgorithm /*compressionAlgorithm*/,
                                                uint8_t /*compressionMode*/, int32_t /*blockSize*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

// ---- Questions about a file that may be closed -----------------------------------

void TADLDiskDatabaseData::FlushFileBuffers() {
  // A closed database has nothing to flush, and that is not an error.
  if (FDiskPageManager) FDiskPageManager->FlushFileBuffers();
}

double TADLDiskDatabaseData::GetFormatVersion(TADLBaseSession& session) {
  TTempPageManager pageManager(*this, session, true);
  // The header is read afresh even when the database is open, so the answer does not rest on an
  // older copy in memory.
  pageManager->ReadDBHeader();
  return pageManager->DBHeader().Version;
}

int32_t TADLDiskDatabaseData::GetTotalPageCount(TADLBaseSession& session) {
  TTempPageManager pageManager(*this, session, true);
  return pageManager->GetTotalPageCount();
}

int32_t TADLDiskDatabaseData::GetFreePageCount(TADLBaseSession& session) {
  TTempPageManager pageManager(*this, session, true);
  return pageManager->GetFreePageCount();
}

// A file that cannot be opened or read counts as not encrypted, so false does not prove that a
// readable database is there.
bool TADLDiskDatabaseData::IsDatabaseEncrypted(TADLBaseSession& session) {
  try {
    TTempPageManager pageManager(*this, session, true);
    pageManager->ReadDBHeader();
    return pageManager->DBHeader().CryptoHeader.CryptoAlgorithm() != craNone;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// Like IsDatabaseEncrypted, gives false when the file cannot be read.
bool TADLDiskDatabaseData::IsDatabaseEncryptedByPassword(TADLBaseSession& session) {
  try {
    TTempPageManager pageManager(*this, session, true);
    pageManager->ReadDBHeader();
    return pageManager->DBHeader().CryptoHeader.CryptoAskPassword() == 1;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// Tests the session's key against the file's header without connecting. When the header cannot be
// read there is nothing to test against, and the answer is true with no parameters changed.
bool TADLDiskDatabaseData::IsCryptoParamsValid(TADLBaseSession& session) {
  // Held by pointer so that it can be created inside the try and still be alive below, where
  // `header` refers into it.
  std::unique_ptr<TTempPageManager> pageManager;
  try {
    pageManager = std::make_unique<TTempPageManager>(*this, session, true);
    (*pageManager)->ReadDBHeader();
  } catch (const rtl::Exception&) {
    return true;
  }
  const TADLCryptoHeader& header = (*pageManager)->DBHeader().CryptoHeader;
  // The file's algorithm and mode with the session's key.
  const TADLCryptoInfo given = SessionCryptoCopy(session);
  TADLCryptoInfo params;
  params.CryptoAlgorithm = header.CryptoAlgorithm();
  params.CryptoMode = header.CryptoMode();
  params.KeyInfo = given.KeyInfo;
  params.Password = given.Password;
  params.UseInitVector = given.UseInitVector;
  params.InitVector = given.InitVector;
  params.InitVectorSize = given.InitVectorSize;
  // The merged parameters are stored in this object and in the session before the test, so both
  // are replaced even when the answer is false.
  FCryptoParams = params;
  SetSessionCrypto(session, params);
  // An unencrypted file accepts any key, so the header check is skipped for it.
  return params.CryptoAlgorithm == craNone || CheckCryptoHeader(header, params);
}

void TADLDiskDatabaseData::MakeExeDatabase(TADLBaseSession& session, std::u16string_view exeFileName,
                                           std::u16string_view exeDatabaseFileName) {
  const std::u16string databaseFileName = FileNameOf(session.DatabaseFileName(), session.DatabaseFileNameUnicode());
  // Writing over either input would destroy what is being copied: the
  // target is compared by the file it names, so links and relative names
  // of an input are refused too.
  rtl::TFileIdentity target{};
  // A target that does not exist yet cannot be one of the inputs, so the comparison is left out.
  if (rtl::GetFileIdentity(exeDatabaseFileName, target)) {
    for (std::u16string_view input : {exeFileName, std::u16string_view(databaseFileName)}) {
      rtl::TFileIdentity identity{};
      if (rtl::GetFileIdentity(input, identity) && identity == target)
        throw EADLException(11288, msg::SExeDatabaseTargetIsInput, {std::u16string(exeDatabaseFileName)});
    }
  }
  rtl::TFileStream exe(exeFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  // Denies writing while the copy runs, so the database does not change between its first and last
  // byte. The program file needs no such hold.
  rtl::TFileStream database(std::u16string_view(databaseFileName), rtl::fmOpenRead | rtl::fmShareDenyWrite);
  // The result is written beside the target and put in its place only when
  // complete, so a failed copy leaves the target as it was.
  rtl::TFileReplacement replacement(exeDatabaseFileName);
  {
    rtl::TFileStream result(std::u16string_view(replacement.Name()), rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    // The order makes the format: the program comes first and the database directly behind it.
    // With a program of 3000 bytes the database starts at offset 3000.
    result.CopyFrom(exe, 0);
    result.CopyFrom(database, 0);
  }
  replacement.Commit();
}

void TADLDiskDatabaseData::RemoveDatabaseFromExe(TADLBaseSession& session) {
  // The page manager is not opened here, since its method receives the file name and works on the
  // file itself.
  TTempPageManager pageManager(*this, session, false);
  pageManager->RemoveDatabaseFromExe(session.DatabaseFileName(), session.DatabaseFileNameUnicode());
}

bool TADLDiskDatabaseData::IsArdavelDatabaseFile(TADLBaseSession& session) {
  // A missing file is answered with false before any page manager is made.
  if (!ADLFileExists(session.DatabaseFileName(), session.DatabaseFileNameUnicode())) return false;
  // An open database has already passed OpenDatabase, so the file need not be examined again.
  if (FDiskPageManager) return true;
  TTempPageManager pageManager(*this, session, false);
  return pageManager->IsArdavelDatabaseFile(session.DatabaseFileName(), session.DatabaseFileNameUnicode());
}

// ---- Catalogue under the table-list lock --------------------------------------------

bool TADLDiskDatabaseData::InternalLockTableList(bool exclusive) {
  // A closed database gives false, which UnderTableList reports with the caller's lock code:
  // TableExists on a closed database raises 10614.
  return FDiskPageManager && FDiskPageManager->LockTablesList(exclusive);
}

bool TADLDiskDatabaseData::InternalUnlockTableList() {
  return FDiskPageManager && FDiskPageManager->UnlockTablesList();
}

// Runs `work` on a table list that is current, and returns its result. The result is
// value-initialised first, so `work` must return a type with a default value and cannot return
// void; callers with nothing to return give back true.
template <typename Work>
auto TADLDiskDatabaseData::UnderTableList(bool exclusive, int32_t lockCode, int32_t unlockCode,
                                          bool notLoadedOnError, Work work) {
  decltype(work(std::declval<TADLTableListFile&>())) result{};
  // A question is answered from the copy while no process saved the list
  // since it was read: one header read instead of the lock's round trips.
  if (!exclusive && FDiskPageManager && FTableListFile) {
    bool answered = false;
    // Keeps the other threads of this process from changing the shared copy while `work` reads it.
    // Finally releases it even if `work` throws.
    FDiskPageManager->LockTablesListInProcess();
    rtl::Finally(
        [&] {
          // Leaves `answered` false, which sends the call on to the full lock and a load of the
          // list.
          if (!FTableListFile->IsCopyCurrent()) return;
          result = work(*FTableListFile);
          answered = true;
        },
        [&] { FDiskPageManager->UnlockTablesListInProcess(); });
    if (answered) return result;
  }
  if (!InternalLockTableList(exclusive))
    throw EADLException(lockCode, msg::SErrorLockingTables, {DisplayName()});
  // Not null here: the lock succeeds only while the database is open, and the list lives as long
  // as that.
  TADLTableListFile& list = *FTableListFile;
  try {
    list.Load();
    result = work(list);
  } catch (...) {
    // A failed change can leave the copy different from the file, so the flag keeps it from being
    // taken for the saved list. The result of the unlock is ignored, because the first error
    // matters more.
    if (notLoadedOnError) list.SetNotLoaded(true);
    InternalUnlockTableList();
    throw;
  }
  // The work is already done at this point, saving included, so this error does not mean that a
  // change was undone.
  if (!InternalUnlockTableList()) throw EADLException(unlockCode, msg::SErrorUnlockingTables, {DisplayName()});
  return result;
}

void TADLDiskDatabaseData::GetTablesList(TADLBaseSession& /*session*/, TADLWideStringList& list) {
  UnderTableList(false, 11798, 10613, false, [&](TADLTableListFile& tables) {
    tables.GetTablesList(list);
    return true;
  });
}

TADLTableInfoArray TADLDiskDatabaseData::GetTablesInfo(bool sortByTableName) {
  return UnderTableList(false, 11927, 11928, false,
                        [&](TADLTableListFile& tables) { return tables.GetTablesInfo(sortByTableName); });
}

bool TADLDiskDatabaseData::ReadTableItem(std::u16string_view tableName, TADLTableListItem& tableItem,
                                         std::u16string& comment, int32_t lockCode, int32_t unlockCode) {
  // A missing table is reported as false through the result, while the two codes let each caller
  // recognise its own lock failures.
  return UnderTableList(false, lockCode, unlockCode, false, [&](TADLTableListFile& tables) {
    return tables.GetTableItemIfExists(GetNameHashW(tableName, true), tableName, tableItem, comment);
  });
}

TADLTableState TADLDiskDatabaseData::GetTableState(std::u16string_view tableName) {
  return UnderTableList(false, 11929, 11930, false, [&](TADLTableListFile& tables) {
    TADLTableListItem item;
    // An unknown table gives a default state and no exception. The item found here is needed to
    // locate the state.
    if (!tables.GetTableItemIfExists(GetNameHashW(tableName, true), tableName, item)) return TADLTableState{};
    return tables.LoadTableState(item);
  });
}

bool TADLDiskDatabaseData::TableExists(TADLBaseSession& /*session*/, std::u16string_view tableName) {
  return UnderTableList(false, 10614, 10615, false,
                        [&](TADLTableListFile& tables) { return tables.TableExists(tableName); });
}

std::u16string TADLDiskDatabaseData::GetTableComment(std::u16string_view tableName) {
  return UnderTableList(false, 11965, 11966, false,
                        [&](TADLTableListFile& tables) { return tables.GetTableComment(tableName); });
}

void TADLDiskDatabaseData::SetTableComment(std::u16string_view tableName, std::u16string_view comment) {
  // Change and Save share one exclusive lock, so no other holder of the lock can save its own list
  // in between.
  UnderTableList(true, 11967, 11968, false, [&](TADLTableListFile& tables) {
    tables.SetTableComment(tableName, comment);
    tables.Save();
    return true;
  });
}

void TADLDiskDatabaseData::CreateView(TADLBaseSession& /*session*/, std::u16string_view viewName,
                                      std::unique_ptr<TADLViewDef> viewDef) {
  UnderTableList(true, 12567, 12569, true, [&](TADLTableListFile& tables) {
    // Tables and views share their names, so a view cannot take the name of an existing table. The
    // test runs under the exclusive lock and still holds when the view is added.
    if (tables.TableExists(viewName)) throw EADLException(12568, msg::SViewTableAlreadyExists, {viewName});
    tables.CreateView(std::move(viewDef));
    tables.Save();
    return true;
  });
}

void TADLDiskDatabaseData::DropView(TADLBaseSession& /*session*/, std::u16string_view viewName, bool cascade) {
  // If the drop itself throws, Save is not reached and the list in the file stays as it was.
  UnderTableList(true, 12581, 12582, true, [&](TADLTableListFile& tables) {
    tables.DropView(viewName, cascade);
    tables.Save();
    return true;
  });
}

std::unique_ptr<TADLViewDef> TADLDiskDatabaseData::FindView(TADLBaseSession& /*session*/,
                                                            std::u16string_view viewName) {
  return UnderTableList(false, 12572, 12573, true,
                        [&](TADLTableListFile& tables) { return tables.FindView(viewName); });
}

// ---- Forwarders ----------------------------------------------------------------------

bool TADLDiskDatabaseData::GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName,
                                                TADLTableListItem& tableItem) {
  // Like the forwarders below, this uses FTableListFile without a null test. A successful
  // InternalLockTableList is what guarantees that the list exists.
  return FTableListFile->GetTableItemIfExists(tableNameCRC, tableName, tableItem);
}

bool TADLDiskDatabaseData::GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName,
                                                TADLTableListItem& tableItem, std::u16string& comment) {
  return FTableListFile->GetTableItemIfExists(tableNameCRC, tableName, tableItem, comment);
}

bool TADLDiskDatabaseData::GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName,
                                                TADLTableListItem& tableItem, int32_t& itemIndex) {
  // The index found here is what UpdateTableItem expects, so both calls belong under the same hold
  // of the lock.
  return FTableListFile->GetTableItemIfExists(tableNameCRC, tableName, tableItem, itemIndex);
}

void TADLDiskDatabaseData::UpdateTableItem(int32_t itemIndex, const TADLTableListItem& tableItem,
                                           std::u16string_view comment) {
  FTableListFile->UpdateTableItem(itemIndex, tableItem, comment);
}

TADLTableState TADLDiskDatabaseData::LoadTableState(const TADLTableListItem& tableItem) {
  return FTableListFile->LoadTableState(tableItem);
}

void TADLDiskDatabaseData::SaveTableState(const TADLTableListItem& tableItem, const TADLTableState& tableState) {
  FTableListFile->SaveTableState(tableItem, tableState);
}

}  // namespace adl
