/*
 * Turns the component's settings into an engine session and manages that session's life. FHandle
 * is the connection state: null means closed, otherwise it points at the session held in
 * FOwnedHandle or at one lent from outside. Open checks the name, joins a session component, then
 * borrows or creates the engine session; Close notifies, disconnects the datasets and only then
 * lets the engine session go. Catalogue lists connect for the call, while stored functions, views
 * and transactions need a database that is already open. Creating a database and probing for one
 * use a short-lived engine session made and freed by the same pair of helpers.
 */
#include "engine/dataset/database/database.h"

#include <algorithm>
#include <atomic>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/dataset/dataset_registry.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/system/engine_version.h"
#include "engine/dataset/table/result_table_pool.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/database/database_registry.h"
#include "rtl/base/scope_guard.h"
#include "rtl/base/system.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/file/file_system.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

constexpr std::u16string_view SOpenDatabase = u"Cannot perform this operation on an open database";
// How long DeleteDatabase retries a file that some handle still holds.
constexpr uint32_t DeleteRetryTime = 100;

// Atomic, so that components constructed on different threads get different serials.
std::atomic<uint32_t> NextSerial{1};

std::u16string BoolText(bool value) { return value ? u"True" : u"False"; }

}  // namespace

// The generated name is set before AddDatabase, so the session never receives a nameless
// component. DefaultSession may give null; the component then stays unregistered with an empty
// session name until AttachSession finds one.
TADLDatabase::TADLDatabase(rtl::TComponent* owner) : rtl::TComponent(owner), FSerial(NextSerial++) {
  auto* ownerSession = dynamic_cast<TADLSession*>(owner);
  FSession = ownerSession != nullptr ? ownerSession : DefaultSession();
  FDatabaseName = GenerateUniqueName("ArdavelDB_");
  if (FSession != nullptr) {
    FSessionName = FSession->SessionName();
    FSession->AddDatabase(this);
  }
}

TADLDatabase::~TADLDatabase() {
  // Keeps SetSessionName from joining a session again if an event handler calls it while Close
  // runs.
  FDestroying = true;
  try {
    Close();
  } catch (const rtl::Exception&) {
    // Nothing may leave a destructor; Close already swallows the engine's.
  }
  // Comes after Close, which still notifies the session.
  if (FSession != nullptr) FSession->RemoveDatabase(this);
}

// ---- Session --------------------------------------------------------------------

void TADLDatabase::AttachSession(bool required) {
  // A required attachment goes through RequiredSessions and GetSessionByName, and also activates
  // the session. An optional one takes what Sessions and FindSession offer and leaves FSession as
  // it is when they find nothing.
  TADLSessionList* sessions = required ? &RequiredSessions() : Sessions();
  if (sessions == nullptr) return;
  TADLSession* session = required ? sessions->GetSessionByName(FSessionName) : sessions->FindSession(FSessionName);
  if (session != nullptr && session != FSession) {
    if (FSession != nullptr) FSession->RemoveDatabase(this);
    FSession = session;
    session->AddDatabase(this);
    // ValidateName searches the databases of FSession, so it can run only after the switch. On a
    // conflict the component stays in the new session but loses its database name.
    rtl::OnFailure([&] { ValidateName(FDatabaseName); }, [&] { FDatabaseName.clear(); });
  }
  if (required && FSession != nullptr) FSession->SetActive(true);
}

// Close must run while FSession is still set, because it sends dbClose there. The default
// session's name is kept so that a later AttachSession can look it up again.
void TADLDatabase::SessionGone(TADLSession* session) {
  if (session != FSession) return;
  try {
    Close();
  } catch (const rtl::Exception&) {
    // The session goes whatever its databases do.
  }
  FSession = nullptr;
  // The default session comes back with the next engine start.
  if (!session->IsDefault()) FSessionName.clear();
}

// Looks for the first database of the session with the same name, ignoring case, and the same
// InMemory and Temporary kind. The name passes when that is this component, when both share
// handles, or when nobody has it open. So "Sales" with a RefCount of 2 refuses a second "sales" of
// its kind unless both are HandleShared.
void TADLDatabase::ValidateName(std::string_view name) {
  if (FSkipDatabaseNameCheck || name.empty() || FSession == nullptr) return;
  TADLDatabase* first = nullptr;
  for (int32_t i = 0; i < FSession->DatabaseCount(); ++i) {
    TADLDatabase* database = FSession->GetDatabase(i);
    if (rtl::AnsiCompareText(database->DatabaseName(), name) == 0 && database->InMemory() == FInMemory &&
        database->Temporary() == FTemporary) {
      first = database;
      break;
    }
  }
  if (first == nullptr || first == this || (first->HandleShared() && FHandleShared)) return;
  // Read once under the other database's lock, so that the test and the message show the same
  // number.
  const int32_t count = first->RefCount();
  if (count == 0) return;
  rtl::DatabaseError(rtl::Format(u"%s 3\r\nTemporary = %s\r\nRefCount = %d\r\nName = %s\r\nDatabase = %8.8x\r\nSelf = %8.8x",
                                 {SOpenDatabase, BoolText(first->Temporary()), int64_t{count}, rtl::AnsiToWide(name),
                                  int64_t{first->FSerial}, int64_t{FSerial}}));
}

// ---- Checks ---------------------------------------------------------------------

void TADLDatabase::CheckDatabaseName() {
  if (FDatabaseName.empty() && !FTemporary) rtl::DatabaseError(u"Database name missing", this);
}

// The digit after the shared text tells which check raised it: 3 is ValidateName, 2 this one and 4
// CheckClosedOrClose.
void TADLDatabase::CheckClosed() {
  if (Connected()) rtl::DatabaseError(std::u16string(SOpenDatabase) + u" 2", this);
}

// Raises on an open database just as CheckClosed does and closes nothing; only the digit differs.
void TADLDatabase::CheckClosedOrClose() {
  if (Connected()) rtl::DatabaseError(std::u16string(SOpenDatabase) + u" 4", this);
}

void TADLDatabase::CheckOpen() {
  if (!Connected()) rtl::DatabaseError(u"Database is not opened", this);
}

// ---- Connecting -----------------------------------------------------------------

std::unique_ptr<TADLLocalSession> TADLDatabase::NewEngineSession() const {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetInMemory(FInMemory);
  session->SetDatabaseName(FDatabaseName);
  session->SetSessionName(FSessionName);
  // A temporary session is never in memory.
  session->SetTemporary(FTemporary && !FInMemory);
  // A memory or temporary database has no file of its own naming, so its database name stands in
  // for the file name.
  session->SetDatabaseFileName(FInMemory || FTemporary ? FDatabaseName : FDatabaseFileNameAnsi);
  session->SetDatabaseFileNameUnicode(FDatabaseFileNameUnicode);
  session->LockParams() = FLockParams.GetLockParams();
  session->Options() = FOptions.GetOptions();
  session->CryptoParams() = FCryptoParams.GetCryptoParams();
  // The session component must be active by now for its handle to be passed on;
  // AttachSession(true) sees to that on the way from Open and CreateDatabase.
  if (FSession != nullptr) session->SetSessionComponentManager(FSession->HandleIfActive());
  return session;
}

void TADLDatabase::CreateEngineSession() {
  FOwnedHandle = NewEngineSession();
  FHandle = FOwnedHandle.get();
}

// Only a session in FOwnedHandle is disconnected and freed. A lent one is merely forgotten, since
// FOwnedHandle is empty then.
void TADLDatabase::FreeEngineSession() {
  if (FOwnedHandle) {
    try {
      if (FOwnedHandle->Connected()) FOwnedHandle->SetConnected(false);
    } catch (const rtl::Exception&) {
      // Freeing the session below lets go of the database in any case.
    }
    FOwnedHandle.reset();
  }
  FHandle = nullptr;
}

void TADLDatabase::TakeEngineSettings() {
  FOptions.SetOptions(FHandle->Options());
  // Encryption parameters are read from a local session only; with another kind of handle the
  // editor keeps its values.
  if (auto* local = dynamic_cast<TADLLocalSession*>(FHandle)) FCryptoParams.SetCryptoParams(local->CryptoParams());
}

void TADLDatabase::Open() {
  // The connecting part runs only while closed. A second Open just raises the count, so two calls
  // give RefCount 2 on one engine session.
  if (FHandle == nullptr) {
    if (FBeforeConnect) FBeforeConnect(this);
    CheckDatabaseName();
    AttachSession(true);
    TADLBaseSession* lent = nullptr;
    if (FHandleShared) {
      // A lender must be another connected component of the session that also shares its handle,
      // with the same name, ignoring case, and the same kind. The first one found serves.
      for (int32_t i = 0; i < FSession->DatabaseCount() && lent == nullptr; ++i) {
        TADLDatabase* other = FSession->GetDatabase(i);
        if (other != this && other->Handle() != nullptr && other->HandleShared() &&
            rtl::AnsiCompareText(other->DatabaseName(), FDatabaseName) == 0 && other->Temporary() == FTemporary &&
            other->InMemory() == FInMemory)
          lent = other->Handle();
      }
    }
    if (lent != nullptr) {
      // The borrowed session is already set up by its owner, so this component's read-only,
      // exclusive and editor settings are not applied to it.
      FHandle = lent;
    } else {
      // Held from creating the engine session to the dbOpen notification, and released before
      // FAfterConnect runs. FSession is set here because AttachSession(true) ran first.
      TADLSessionLock lock(*FSession);
      CreateEngineSession();
      FHandle->SetReadOnly(FReadOnly);
      FHandle->SetExclusive(FExclusive);
      try {
        FHandle->SetConnected(true);
      } catch (const rtl::Exception& e) {
        // Freed before raising, so that Connected() is false again and a later Open starts from
        // the beginning. The engine's message is carried on inside the new error.
        FreeEngineSession();
        rtl::DatabaseError(u"Database open error\r\n" + e.Message(), this);
      }
      FReadOnly = FHandle->ReadOnly();
      TakeEngineSettings();
      FSession->DBNotification(dbOpen, this);
    }
    if (FAfterConnect) FAfterConnect(this);
  }
  // Counted after FAfterConnect, so the handler still sees the count from before this call.
  std::lock_guard lock(FRefCountSync);
  ++FRefCount;
}

void TADLDatabase::Close() {
  if (FHandle == nullptr) return;
  if (FBeforeDisconnect) FBeforeDisconnect(this);
  if (FSession != nullptr) FSession->DBNotification(dbClose, this);
  // The datasets go while FHandle is still valid, since they may need the engine session to
  // disconnect. Freeing it first would leave them with a dangling session.
  CloseDataSets();
  FreeEngineSession();
  {
    std::lock_guard lock(FRefCountSync);
    // Drops whatever number of Open calls was still counted, so one Close ends them all.
    FRefCount = 0;
  }
  if (FAfterDisconnect) FAfterDisconnect(this);
}

void TADLDatabase::SetConnected(bool value) {
  // While the component is being loaded, other properties may not have arrived yet. The wish is
  // stored and Loaded opens the database.
  if (ComponentState().Contains(rtl::csLoading)) {
    FStreamedConnected = value;
    return;
  }
  // Setting true on an open database does nothing, whereas calling Open directly would raise
  // RefCount.
  if (value == Connected()) return;
  if (value)
    Open();
  else
    Close();
}

void TADLDatabase::Loaded() {
  rtl::TComponent::Loaded();
  if (FStreamedConnected)
    Open();
  else
    AttachSession(false);
}

// A null value just disconnects. The given session goes into FHandle alone, never into
// FOwnedHandle, which is why Close does not free it. The caller must keep it alive while it is
// set, and FRefCount is not raised here.
void TADLDatabase::SetHandle(TADLBaseSession* value) {
  if (Connected()) Close();
  if (value == nullptr) return;
  CheckDatabaseName();
  AttachSession(true);
  // The engine session must carry the same component manager as this component's session.
  // NewEngineSession sets up its own sessions that way.
  if (value->SessionComponentManager() != FSession->HandleIfActive())
    rtl::DatabaseError(u"Database handle owned by a different session", this);
  FHandle = value;
  FSession->DBNotification(dbOpen, this);
}

int32_t TADLDatabase::RefCount() {
  std::lock_guard lock(FRefCountSync);
  return FRefCount;
}

// Only answers whether the caller may close; it does not close anything itself. A count of 2
// becomes 1 and gives false, 1 becomes 0 and gives true unless FKeepConnection is set, which is
// the default.
bool TADLDatabase::ReleaseReference() {
  std::lock_guard lock(FRefCountSync);
  FRefCount = FRefCount < 1 ? 0 : FRefCount - 1;
  return FRefCount == 0 && !FKeepConnection;
}

// ---- Properties -----------------------------------------------------------------

void TADLDatabase::SetDatabaseName(std::string_view value) {
  if (value == FDatabaseName) return;
  // With the check switched off the name changes even on an open database, without closing it.
  // Otherwise it is validated before it is stored, so a refused name leaves the old one in place.
  if (!FSkipDatabaseNameCheck) {
    if (Connected()) Close();
    if (!ComponentState().Contains(rtl::csLoading)) ValidateName(value);
  }
  FDatabaseName = value;
}

void TADLDatabase::SetInMemory(bool value) {
  if (value == FInMemory) return;
  if (Connected()) Close();
  if (!ComponentState().Contains(rtl::csLoading)) ValidateName(FDatabaseName);
  FInMemory = value;
}

void TADLDatabase::SetSessionName(std::string_view value) {
  if (ComponentState().Contains(rtl::csLoading)) {
    FSessionName = value;
    return;
  }
  // Comes before the comparison, so an open database raises even when the name is the same.
  CheckClosedOrClose();
  if (value == FSessionName) return;
  FSessionName = value;
  // If no session has this name yet, the present one stays. Open looks again with
  // AttachSession(true).
  if (!FDestroying) AttachSession(false);
}

void TADLDatabase::SetDatabaseFileNameAnsi(std::string_view value) {
  // An open engine session belongs to the old file, so a real change of name closes it first.
  // Loading skips this, as the database opens only in Loaded.
  if (!ComponentState().Contains(rtl::csLoading) && value != FDatabaseFileNameAnsi) SetConnected(false);
  FDatabaseFileNameAnsi = value;
  FDatabaseFileNameUnicode.clear();
}

void TADLDatabase::SetDatabaseFileNameUnicode(std::u16string_view value) {
  if (!ComponentState().Contains(rtl::csLoading) && value != FDatabaseFileNameUnicode) SetConnected(false);
  FDatabaseFileNameUnicode = value;
  FDatabaseFileNameAnsi.clear();
}

void TADLDatabase::SetKeepConnection(bool value) {
  if (value == FKeepConnection) return;
  FKeepConnection = value;
  // The last ReleaseReference answered false while the connection was kept, so an unused database
  // has to be closed here.
  if (!value && RefCount() == 0) Close();
}

void TADLDatabase::SetCaseInsensitive(bool value) {
  FCaseInsensitive = value;
  if (FHandle != nullptr) FHandle->SetCaseInsensitive(value);
  for (TADLRegisteredDataSet* dataSet : FDataSets) dataSet->SetCaseInsensitive(value);
}

std::u16string TADLDatabase::FileNameInUse() const {
  return FDatabaseFileNameUnicode.empty() ? rtl::AnsiToWide(FDatabaseFileNameAnsi) : FDatabaseFileNameUnicode;
}

// The ANSI name wins here, while FileNameInUse prefers the Unicode one. The two must not be
// exchanged.
std::u16string TADLDatabase::FileNameOfPair(std::string_view fileName, std::u16string_view fileNameUnicode) {
  return fileName.empty() ? std::u16string(fileNameUnicode) : rtl::AnsiToWide(fileName);
}

double TADLDatabase::FormatVersion() { return FHandle != nullptr ? FHandle->GetFormatVersion() : EngineVersion; }

int32_t TADLDatabase::TotalPageCount() { return FHandle != nullptr ? FHandle->GetTotalPageCount() : 0; }

int32_t TADLDatabase::FreePageCount() { return FHandle != nullptr ? FHandle->GetFreePageCount() : 0; }

double TADLDatabase::Density() {
  const int32_t total = TotalPageCount();
  // A closed database reports 0 pages, and this avoids the division by zero. With 200 pages, 50 of
  // them free, the result is 75.
  if (total == 0) return 0;
  return static_cast<double>(total - FreePageCount()) / total * 100;
}

// Goes from the cheapest answer to the dearest: the own connection, then the registry of open
// databases, then a question to the storage. A memory database exists only in the registry, so it
// never reaches the last step.
bool TADLDatabase::Exists() {
  if (FHandle != nullptr) return true;
  if (FInMemory) return FindDatabaseData(true, false, FDatabaseName, u"") != nullptr;
  const bool open = FTemporary ? FindDatabaseData(false, true, FDatabaseName, u"") != nullptr
                               : FindDatabaseData(false, false, FDatabaseFileNameAnsi, FDatabaseFileNameUnicode) !=
                                     nullptr;
  if (open) return true;
  // FHandle is set during the question, so Connected() is true for that time although nothing was
  // opened. Finally frees the session also when the question raises.
  CreateEngineSession();
  return rtl::Finally([&] { return FHandle->GetDatabaseExists(); }, [&] { FreeEngineSession(); });
}

// ---- Datasets -------------------------------------------------------------------

void TADLDatabase::AddDataSet(TADLRegisteredDataSet* dataSet) { FDataSets.push_back(dataSet); }

// A dataset that is not in the list is ignored, so removing one twice does no harm.
void TADLDatabase::RemoveDataset(TADLRegisteredDataSet* dataSet) {
  auto found = std::find(FDataSets.begin(), FDataSets.end(), dataSet);
  if (found != FDataSets.end()) FDataSets.erase(found);
}

void TADLDatabase::CloseEngineSessionWithoutDatabase() {
  auto* local = dynamic_cast<TADLLocalSession*>(FHandle);
  if (local == nullptr) return;
  local->CloseLocalSessionWithoutDatabase();
  // Freed only when it is the component's own; a lent session stays with its owner. Neither the
  // disconnect events nor the dbClose notification run on this path.
  if (FOwnedHandle.get() == FHandle) FOwnedHandle.reset();
  FHandle = nullptr;
}

// Reads the last entry afresh in each round, because Disconnect can change FDataSets and would
// invalidate an iterator.
void TADLDatabase::CloseDataSets() {
  while (!FDataSets.empty()) {
    TADLRegisteredDataSet* last = FDataSets.back();
    last->Disconnect();
    // A dataset leaves the list itself; one that did not must not stop the loop.
    if (!FDataSets.empty() && FDataSets.back() == last) FDataSets.pop_back();
  }
}

// ---- Catalogue ------------------------------------------------------------------

void TADLDatabase::GetTablesList(TADLWideStringList& list) {
  // The temporary catalogue lists the tables statements hold, none kept.
  if (Temporary()) ClearKeptResultTables();
  ConnectedForCall([&](TADLBaseSession& session) { session.GetTablesList(list); });
}

void TADLDatabase::GetTablesList(rtl::TStrings& list) {
  // The names are gathered before the caller's list is touched, so a failed read leaves that list
  // as it was.
  TADLWideStringList names(0, 10, 100);
  GetTablesList(names);
  list.Update([&] {
    list.Clear();
    for (int32_t i = 0; i < names.Count(); ++i) list.Add(names.Strings(i));
  });
}

TADLTableInfoArray TADLDatabase::GetTablesInfo(bool sortByTableName) {
  return ConnectedForCall([&](TADLBaseSession& session) { return session.GetTablesInfo(sortByTableName); });
}

TADLTableState TADLDatabase::GetTableState(std::u16string_view tableName) {
  return ConnectedForCall([&](TADLBaseSession& session) { return session.GetTableState(tableName); });
}

bool TADLDatabase::TableExists(std::u16string_view tableName) {
  if (tableName.empty()) return false;
  const bool wasConnected = Connected();
  if (!wasConnected) {
    // ConnectedForCall would let a failed open through as an exception; here it has to become
    // false.
    try {
      SetConnected(true);
    } catch (const rtl::Exception&) {
      return false;
    }
  }
  const bool exists = FHandle->TableExists(tableName);
  // Closes only what was opened above. With a database that was open before, the value equals the
  // state and nothing happens.
  SetConnected(wasConnected);
  return exists;
}

std::u16string TADLDatabase::GetTableComment(std::u16string_view tableName) {
  CheckOpen();
  return FHandle->GetTableComment(tableName);
}

void TADLDatabase::SetTableComment(std::u16string_view tableName, std::u16string_view comment) {
  CheckOpen();
  FHandle->SetTableComment(tableName, comment);
}

// ---- Stored functions and views ---------------------------------------------------

void TADLDatabase::CreateStoredFunction(std::u16string_view sqlScript) {
  CheckOpen();
  FHandle->CreateStoredFunction(sqlScript);
}

void TADLDatabase::DropStoredFunction(std::u16string_view functionName) {
  CheckOpen();
  FHandle->DropStoredFunction(functionName);
}

void TADLDatabase::AlterStoredFunction(std::u16string_view functionName, std::u16string_view newSQLScript) {
  CheckOpen();
  FHandle->AlterStoredFunction(functionName, newSQLScript);
}

void TADLDatabase::AlterStoredFunctionRename(std::u16string_view functionName, std::u16string_view newFunctionName) {
  CheckOpen();
  FHandle->AlterStoredFunctionRename(functionName, newFunctionName);
}

std::u16string TADLDatabase::FindStoredFunction(std::u16string_view functionName) {
  CheckOpen();
  return FHandle->FindStoredFunction(functionName);
}

void TADLDatabase::GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                                      bool sortNamesByAlphabet) {
  CheckOpen();
  FHandle->GetStoredFunctions(functionNames, functionSQLScripts, sortNamesByAlphabet);
}

void TADLDatabase::GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                                      bool sortNamesByAlphabet) {
  CheckOpen();
  FHandle->GetStoredFunctions(functionNames, functionSQLScripts, sortNamesByAlphabet);
}

bool TADLDatabase::ExecuteStoredFunction(std::u16string_view functionName, TADLVariant& resultValue,
                                         TADLSQLParams* params) {
  CheckOpen();
  return FHandle->ExecuteStoredFunction(functionName, resultValue, params);
}

void TADLDatabase::ExportStoredFunctionsToSQL(std::u16string& sql) {
  CheckOpen();
  FHandle->ExportStoredFunctionsToSQL(sql);
}

// The bound lies just below 5.1 so that a version of 5.1 with a rounding error still passes. A
// closed component also answers true, because FormatVersion then gives EngineVersion.
bool TADLDatabase::IsStoredFunctionManagerExists() { return FInMemory || FormatVersion() >= 5.099999999; }

void TADLDatabase::CreateView(std::u16string_view viewName, std::u16string_view selectStatement,
                              const TADLWideStringList* columns, bool withCheckOption, std::u16string_view comment) {
  CheckOpen();
  FHandle->CreateView(viewName, selectStatement, columns, withCheckOption, comment);
}

void TADLDatabase::DropView(std::u16string_view viewName, bool cascade) {
  CheckOpen();
  FHandle->DropView(viewName, cascade);
}

// CheckOpen comes first, so a closed database reports that rather than the unsupported operation.
// The text is not read, which lets the other overloads pass an empty one.
void TADLDatabase::SendMessage(std::u16string_view /*text*/) {
  CheckOpen();
  rtl::DatabaseError(msg::SOperationNotSupported);
}

void TADLDatabase::SendMessage(std::string_view /*text*/) { SendMessage(std::u16string_view()); }

void TADLDatabase::SendMessage(const char* /*buffer*/, int32_t /*size*/) { SendMessage(std::u16string_view()); }

void TADLDatabase::SendMessage(rtl::TStream& /*stream*/) { SendMessage(std::u16string_view()); }

// ---- Transactions and the file --------------------------------------------------

void TADLDatabase::FlushFileBuffers() {
  CheckOpen();
  FHandle->FlushFileBuffers();
}

bool TADLDatabase::InTransaction() {
  CheckOpen();
  return FHandle->InTransaction();
}

void TADLDatabase::StartTransaction() {
  CheckOpen();
  FHandle->StartTransaction();
}

void TADLDatabase::Commit(bool flushFileBuffers) {
  CheckOpen();
  FHandle->Commit(flushFileBuffers);
}

void TADLDatabase::Rollback() {
  CheckOpen();
  FHandle->Rollback();
}

// Does nothing on a closed database, like ClearCache and unlike the transaction calls, which
// raise.
void TADLDatabase::RemoveAllLocks() {
  if (FHandle != nullptr) FHandle->RemoveAllLocks();
}

void TADLDatabase::ClearCache() {
  if (FHandle != nullptr) FHandle->ClearCache();
}

// ---- Creating, deleting, renaming -----------------------------------------------

void TADLDatabase::CreateDatabase() {
  CheckDatabaseName();
  AttachSession(true);
  // Must precede CreateEngineSession, which would replace FHandle of an open database.
  CheckClosed();
  TADLSessionLock lock(*FSession);
  CreateEngineSession();
  // The engine session lives only for this call and is freed whether or not the creation
  // succeeded, which leaves the component closed.
  rtl::Finally([&] { FHandle->CreateDatabase(); }, [&] { FreeEngineSession(); });
}

void TADLDatabase::DeleteDatabase() {
  // Switching the name check off also skips joining the session and the test for an open database.
  if (!FSkipDatabaseNameCheck) {
    CheckDatabaseName();
    AttachSession(true);
    CheckClosed();
  }
  if (FInMemory) {
    TADLDatabaseRegistry& registry = DatabaseRegistry();
    TADLReadWriteThreadSync& sync = registry.Sync();
    // Held from the lookup through the session count to Unregister, so that all three see the same
    // registry. Finally unlocks it on the early return and on the exception too.
    sync.Lock(true);
    rtl::Finally(
        [&] {
          TADLDatabaseData* data = registry.FindDatabaseData(true, false, FDatabaseName, u"");
          // The built-in memory database lives as long as the engine.
          if (data == nullptr || data == registry.FindDatabaseData(true, false, "MEMORY", u"")) return;
          // Sessions of other components still run cursors on it, also when
          // the name check is off (DROP DATABASE).
          const int32_t count = data->GetSessionsCount();
          if (count > 0)
            throw EADLException(11945, msg::SDatabaseUsedByOtherSessions,
                                {rtl::AnsiToWide(FDatabaseName), int64_t{count}});
          registry.Unregister(data).reset();
        },
        [&] { sync.Unlock(); });
    return;
  }
  if (FTemporary) throw EADLException(12167, msg::SOperationNotSupported);
  const std::u16string fileName = FileNameInUse();
  const uint32_t start = rtl::GetTickCount();
  // Tries at least once, then pauses 1 ms between attempts. It ends when the file is gone, which
  // covers a file that never existed, or when more than 100 ms have passed.
  for (;;) {
    try {
      rtl::DeleteFile(fileName);
    } catch (const rtl::EOSError&) {
      // Still held by a handle somewhere: try again until the time is up.
    }
    if (!rtl::FileExists(fileName) || GetTicksElapsed(rtl::GetTickCount(), start) > DeleteRetryTime) break;
    rtl::Sleep(1);
  }
  // Exists also finds a database that is still registered as open, not only a file left on disk.
  if (Exists()) throw EADLException(12166, msg::SCannotDeleteDatabaseFile, {fileName});
}

void TADLDatabase::RenameDatabase(std::string_view newDatabaseFileName, std::u16string_view newDatabaseFileNameUnicode) {
  CheckDatabaseName();
  AttachSession(true);
  CheckClosed();
  const std::u16string oldName = FileNameInUse();
  // The Unicode name wins when both are given, and nothing happens when both are empty.
  if (!newDatabaseFileNameUnicode.empty()) {
    if (newDatabaseFileNameUnicode == oldName) return;
    // The file moves before the property changes, so a refused move leaves the component pointing
    // at the existing file. The setter then empties the other name.
    rtl::RenameFile(oldName, newDatabaseFileNameUnicode);
    SetDatabaseFileNameUnicode(newDatabaseFileNameUnicode);
  } else if (!newDatabaseFileName.empty()) {
    const std::u16string newName = rtl::AnsiToWide(newDatabaseFileName);
    if (newName == oldName) return;
    rtl::RenameFile(oldName, newName);
    SetDatabaseFileNameAnsi(newDatabaseFileName);
  }
}

void TADLDatabase::DoProgress(TADLDatabaseOperation operation, bool& abort, double progress) {
  if (FOnProgress) FOnProgress(this, progress, operation, abort);
}

TADLDatabaseProgress TADLDatabase::ProgressSink() {
  if (!FOnProgress) return {};
  // The lambda holds this, so the sink must not outlive the component. The storage passes progress
  // first, whereas DoProgress takes it last.
  return [this](double progress, TADLDatabaseOperation operation, bool& abort) {
    DoProgress(operation, abort, progress);
  };
}

void TADLDatabase::DoBeforeInsertRecord(TADLDataSet* sender, const std::u16string& tableName,
                                        const TADLArrayOfTADLVariant& fieldValues, bool& abort) {
  // Cleared first, so that a true left over in the caller's variable cannot veto the record when
  // no handler is assigned.
  abort = false;
  if (FBeforeInsertRecord) FBeforeInsertRecord(sender, tableName, fieldValues, abort);
}

void TADLDatabase::DoAfterInsertRecord(TADLDataSet* sender, const std::u16string& tableName,
                                       const TADLArrayOfTADLVariant& fieldValues) {
  if (FAfterInsertRecord) FAfterInsertRecord(sender, tableName, fieldValues);
}

void TADLDatabase::DoBeforeUpdateRecord(TADLDataSet* sender, const std::u16string& tableName,
                                        const TADLArrayOfTADLVariant& oldFieldValues,
                                        const TADLArrayOfTADLVariant& newFieldValues, bool& abort) {
  abort = false;
  if (FBeforeUpdateRecord) FBeforeUpdateRecord(sender, tableName, oldFieldValues, newFieldValues, abort);
}

void TADLDatabase::DoAfterUpdateRecord(TADLDataSet* sender, const std::u16string& tableName,
                                       const TADLArrayOfTADLVariant& oldFieldValues,
                                       const TADLArrayOfTADLVariant& newFieldValues) {
  if (FAfterUpdateRecord) FAfterUpdateRecord(sender, tableName, oldFieldValues, newFieldValues);
}

void TADLDatabase::DoBeforeDeleteRecord(TADLDataSet* sender, const std::u16string& tableName,
                                        const TADLArrayOfTADLVariant& fieldValues, bool& abort) {
  abort = false;
  if (FBeforeDeleteRecord) FBeforeDeleteRecord(sender, tableName, fieldValues, abort);
}

void TADLDatabase::DoAfterDeleteRecord(TADLDataSet* sender, const std::u16string& tableName,
                                       const TADLArrayOfTADLVariant& fieldValues) {
  if (FAfterDeleteRecord) FAfterDeleteRecord(sender, tableName, fieldValues);
}

// As with the record events, only a handler can set abort; without one the SQL runs.
void TADLDatabase::DoBeforeExecuteSQL(TADLQuery* sender, bool& abort) {
  abort = false;
  if (FBeforeExecuteSQL) FBeforeExecuteSQL(sender, abort);
}

void TADLDatabase::DoAfterExecuteSQL(TADLQuery* sender) {
  if (FAfterExecuteSQL) FAfterExecuteSQL(sender);
}

}  // namespace adl
