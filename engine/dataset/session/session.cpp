/*
 * Carries a session through activation, the opening of databases and naming. Finding, opening and
 * closing databases takes the shared session lock, whose outermost hold activates the session if
 * needed and makes its manager current. DoOpenDatabase then finds or makes a database and opens
 * it, and each successful open must be paired with CloseDatabase. Stopping closes the listed
 * databases before the manager goes. With AutoSessionName on, the name is built from the component
 * name and a number taken from the list, then handed to datasets and databases of the same owner.
 */
#include "engine/dataset/session/session.h"

#include <algorithm>

#include "engine/core/session/session.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset_registry.h"
#include "engine/dataset/session/session_component_manager.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/result_table_pool.h"
#include "engine/table/database/database_registry.h"
#include "rtl/base/scope_guard.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/text/text_case.h"

namespace adl {

// RequiredSessions throws when no session list exists. Joining the list comes last: a constructor
// that throws runs no destructor, so a session refused by ValidateAutoSession must not be listed
// yet.
TADLSession::TADLSession(rtl::TComponent* owner)
    : rtl::TComponent(owner), FList(&RequiredSessions()), FResultTables(std::make_unique<TADLResultTablePool>()) {
  ValidateAutoSession(owner, false);
  FList->AddSession(this);
}

TADLSession::~TADLSession() {
  // From here on CloseDatabase no longer deletes temporary databases that belong to another owner;
  // the steps below deal with those still listed.
  FDestroying = true;
  // Kept result tables hold databases of this session.
  FResultTables->Clear();
  try {
    SetActive(false);
  } catch (const rtl::Exception&) {
    // A destructor goes on: the databases are closed below anyway.
  }
  // The databases made for datasets go first, while this is still a session;
  // the others are closed and forget it.
  DestroyComponents();
  // Each entry is popped before SessionGone, so the loop ends whatever that call does, and a
  // RemoveDatabase for the same database finds nothing and raises no dbRemove.
  while (!FDatabases.empty()) {
    TADLDatabase* database = FDatabases.back();
    FDatabases.pop_back();
    database->SessionGone(this);
  }
  if (FAutoSessionName && FSessionNumber >= 0) FList->SessionNumbers().SetBits(FSessionNumber, false);
  FList->RemoveSession(this);
}

// ---- Activation -----------------------------------------------------------------

void TADLSession::SetActive(bool value) {
  // While the component is loading, the value is only remembered; Loaded activates the session
  // once its other properties are in place.
  if (ComponentState().Contains(rtl::csLoading)) {
    FStreamedActive = value;
    return;
  }
  if (value == Active()) return;
  // The session lock itself, without this session's lock count.
  TADLThreadSyncGuard section(FList->SessionSync(), true);
  StartSession(value);
}

void TADLSession::StartSession(bool value) {
  if (!value) FResultTables->Clear();
  if (value) {
    // The handler runs before the name check, while the session is still inactive, so it can still
    // supply a missing name.
    if (FOnStartup) FOnStartup(this);
    if (FSessionName.empty()) rtl::DatabaseError(u"Session name missing", this);
    if (!FDefault) {
      if (TADLSession* defaultSession = FList->DefaultSession()) defaultSession->SetActive(true);
    }
    // FHandle is set only after the steps that can refuse activation, so a failure above leaves
    // the session inactive.
    if (FDefault) {
      FHandle = InitSessionComponentManager();
    } else {
      FOwnHandle = NewSessionComponentManager();
      FHandle = FOwnHandle.get();
    }
    return;
  }
  SetCurrentSessionComponentManager(FHandle);
  // Deleting a database shrinks the list, perhaps by more than one entry, so the index is tested
  // again each time. With 5 entries, if deleting number 4 takes another with it, 3 remain: index 3
  // is skipped and 2 comes next.
  for (size_t i = FDatabases.size(); i-- > 0;) {
    if (i >= FDatabases.size()) continue;
    TADLDatabase* database = FDatabases[i];
    if (database->Temporary())
      delete database;
    else
      database->Close();
  }
  if (FDefault) {
    DoneSessionComponentManager();
  } else {
    FOwnHandle.reset();
    TADLSession* defaultSession = FList->DefaultSession();
    // The manager just freed must not stay current, so the default session's takes its place, or
    // none when that session is inactive or gone.
    SetCurrentSessionComponentManager(defaultSession != nullptr ? defaultSession->HandleIfActive() : nullptr);
  }
  // Cleared last: a LockSession made while the databases close would otherwise find no handle and
  // activate the session again through MakeCurrent.
  FHandle = nullptr;
}

TADLSessionComponentManager* TADLSession::Handle() {
  // Must come before FHandle is read, since it may be what creates the handle. It also changes the
  // current manager for the whole process.
  MakeCurrent();
  return FHandle;
}

void TADLSession::MakeCurrent() {
  if (FHandle == nullptr) SetActive(true);
  SetCurrentSessionComponentManager(FHandle);
}

void TADLSession::Loaded() {
  rtl::TComponent::Loaded();
  // Siblings receive the session name before activation, so nothing started by it meets their old
  // names.
  if (FAutoSessionName) SetSessionNames();
  if (FStreamedActive) SetActive(true);
}

// ---- Locking --------------------------------------------------------------------

// The process-wide lock is re-entrant and taken at every depth: the count
// changes only under it, so another thread using this session (the default
// session serves every thread) waits for the lock instead of counting on a
// hold it does not have.
void TADLSession::LockSession(bool /*writeMode*/) {
  FList->SessionSync().WaitAndLockForWrite();
  // The count rises before MakeCurrent runs, so a nested lock taken during activation, say by the
  // startup handler, sees depth 2 and returns instead of activating again.
  if (++FLockCount > 1) return;
  try {
    MakeCurrent();
  } catch (...) {
    // A failed activation, for example for want of a session name, gives back both the count and
    // the lock; the caller holds nothing when the exception arrives.
    UnlockSession();
    throw;
  }
}

void TADLSession::UnlockSession() {
  // Lowered while the lock is still held, because the lock is what guards the count.
  --FLockCount;
  FList->SessionSync().Unlock();
}

// ---- Databases ------------------------------------------------------------------

bool TADLSession::Matches(TADLDatabase* database, std::string_view databaseName, bool inMemory, bool temporary) {
  return rtl::AnsiCompareText(database->DatabaseName(), databaseName) == 0 && database->Temporary() == temporary &&
         database->InMemory() == inMemory;
}

TADLDatabase* TADLSession::FindDatabase(std::string_view databaseName, bool inMemory, bool temporary,
                                        rtl::TComponent* owner) {
  TADLSessionLock lock(*this);
  // A shared database of the given owner is preferred. Failing that, the second pass takes the
  // first match in list order, whoever owns it and whether shared or not.
  if (owner != nullptr) {
    for (TADLDatabase* database : FDatabases) {
      if (database->Owner() == owner && database->HandleShared() &&
          Matches(database, databaseName, inMemory, temporary))
        return database;
    }
  }
  for (TADLDatabase* database : FDatabases) {
    if (Matches(database, databaseName, inMemory, temporary)) return database;
  }
  return nullptr;
}

TADLDatabase* TADLSession::OpenDatabase(std::string_view databaseName, bool inMemory, bool temporary) {
  return DoOpenDatabase(databaseName, inMemory, temporary, nullptr);
}

// Opening and closing run under the session lock: datasets of several
// threads share the default session, its database list and its children.
TADLDatabase* TADLSession::DoOpenDatabase(std::string_view databaseName, bool inMemory, bool temporary,
                                          rtl::TComponent* owner) {
  TADLSessionLock lock(*this);
  TADLDatabase* database = FindDatabase(databaseName, inMemory, temporary, owner);
  // Remembers only a database made by this call, so that a failure below frees that one and never
  // one found in the list.
  TADLDatabase* created = nullptr;
  if (database == nullptr) {
    // The session becomes the owner, which is how CloseDatabase later tells this database from
    // temporary ones made elsewhere.
    created = rtl::TComponent::Create<TADLDatabase>(this);
    database = created;
    database->SetSkipDatabaseNameCheck(true);
    database->SetTemporary(temporary);
    database->SetInMemory(inMemory);
    database->SetDatabaseName(databaseName);
    if (FindDatabaseData(true, false, databaseName, u"") != nullptr || databaseName == "MEMORY")
      database->SetInMemoryStored(true);
    database->SetKeepConnection(false);
  }
  try {
    // With both file names empty there is no file to look for, so Exists is not asked and the
    // database is opened directly.
    const bool fileless = database->DatabaseFileNameAnsi().empty() && database->DatabaseFileNameUnicode().empty();
    if (fileless || database->Exists()) {
      database->Open();
      return database;
    }
  } catch (const rtl::Exception&) {
    // A database that cannot be opened is reported as none.
  }
  // Reached when the file is missing or opening failed. For a database that was found, created is
  // null and the delete does nothing.
  delete created;
  return nullptr;
}

void TADLSession::CloseDatabase(TADLDatabase* database) {
  TADLSessionLock lock(*this);
  // False means the database is to stay as it is, so neither the close nor the delete below may
  // run.
  if (!database->ReleaseReference()) return;
  // The temporary database this session made for datasets is closed and
  // kept like the others: every statement's result table opens it, and
  // making and freeing a component each time cost more than a small
  // statement's rows. It goes with the session, or when DropConnections
  // asks. A connection is not kept: a process may end without stopping the
  // engine, and the session list outlives the engine's registry then.
  if (database->Temporary() && database->Owner() != this) {
    if (!FDestroying) delete database;
  } else {
    database->Close();
  }
}

void TADLSession::DropConnections() {
  // Kept result tables use the temporary databases.
  FResultTables->Clear();
  TADLSessionLock lock(*this);
  for (size_t i = FDatabases.size(); i-- > 0;) {
    // The same guard as in StartSession, as a delete may remove several entries.
    if (i >= FDatabases.size()) continue;
    TADLDatabase* database = FDatabases[i];
    // A temporary database that still has references is left alone; its users return it through
    // CloseDatabase.
    if (database->Temporary() && database->RefCount() == 0) delete database;
  }
}

TADLBaseSession* TADLSession::FindSharedHandle(std::string_view databaseName, bool inMemory, bool temporary) {
  TADLSessionLock lock(*this);
  for (TADLDatabase* database : FDatabases) {
    // A match that is unconnected or not shared is passed over and the search goes on, since a
    // later database of the same name may qualify. Nothing is opened here.
    if (database->Handle() != nullptr && database->HandleShared() &&
        Matches(database, databaseName, inMemory, temporary))
      return database->Handle();
  }
  return nullptr;
}

int32_t TADLSession::DatabaseCount() {
  // Even a plain count activates an inactive session, because the outermost lock calls
  // MakeCurrent; activation errors can therefore surface here.
  TADLSessionLock lock(*this);
  return static_cast<int32_t>(FDatabases.size());
}

void TADLSession::GetDatabaseNames(rtl::TStrings& list) {
  TADLSessionLock lock(*this);
  rtl::TStringList names;
  names.SetSorted(true);
  for (TADLDatabase* database : FDatabases) names.Add(rtl::AnsiToWide(database->DatabaseName()));
  list.Assign(names);
}

void TADLSession::GetTableNames(std::string_view databaseName, bool inMemory, bool temporary, rtl::TStrings& list) {
  list.Update([&] {
    // Cleared before the read, so the list ends up empty when the database cannot be opened.
    list.Clear();
    ReadTableNames(databaseName, inMemory, temporary, [&](const TADLWideStringList& names) {
      for (int32_t i = 0; i < names.Count(); ++i) list.Add(names.Strings(i));
    });
  });
}

void TADLSession::GetTableNames(std::string_view databaseName, bool inMemory, bool temporary,
                                TADLWideStringList& list) {
  list.Clear();
  ReadTableNames(databaseName, inMemory, temporary, [&](const TADLWideStringList& names) {
    for (int32_t i = 0; i < names.Count(); ++i) list.Add(names.Strings(i));
  });
}

void TADLSession::ReadTableNames(std::string_view databaseName, bool inMemory, bool temporary,
                                 const std::function<void(const TADLWideStringList&)>& take) {
  // The temporary catalogue lists the tables statements hold, none kept.
  if (temporary) ClearKeptResultTables();
  TADLDatabase* database = OpenDatabase(databaseName, inMemory, temporary);
  // Nothing was opened, so there is no reference to return and take is not called.
  if (database == nullptr) return;
  // The reference counted by OpenDatabase is returned even if reading the names or take throws.
  // The names live only for the duration of take, which must copy what it keeps.
  rtl::Finally(
      [&] {
        if (TADLBaseSession* handle = database->Handle()) {
          TADLWideStringList names;
          handle->GetTablesList(names);
          take(names);
        }
      },
      [&] { CloseDatabase(database); });
}

void TADLSession::AddDatabase(TADLDatabase* database) {
  {
    TADLSessionLock lock(*this);
    FDatabases.push_back(database);
  }
  // Raised after this method's own lock is released, so the handler is not run under it, though a
  // caller may still hold one.
  DBNotification(dbAdd, database);
}

void TADLSession::RemoveDatabase(TADLDatabase* database) {
  auto found = std::find(FDatabases.begin(), FDatabases.end(), database);
  // Removing a database that is not listed is allowed and raises no event.
  if (found == FDatabases.end()) return;
  FDatabases.erase(found);
  DBNotification(dbRemove, database);
}

void TADLSession::DBNotification(TADLDatabaseEvent event, TADLDatabase* database) {
  if (FOnDBNotify) FOnDBNotify(event, database);
}

// ---- Names ----------------------------------------------------------------------

void TADLSession::CheckInactive() {
  if (Active()) rtl::DatabaseError(u"Cannot perform this operation on an active session", this);
}

void TADLSession::SetSessionName(std::string_view value) {
  if (FAutoSessionName && !FUpdatingAutoSessionName)
    rtl::DatabaseError(u"Cannot modify SessionName while AutoSessionName is enabled", this);
  CheckInactive();
  // An empty name skips the duplicate test, because FindSession answers an empty name with the
  // default session and would report a false clash. Finding this session itself is no clash
  // either, so "main" can become "MAIN".
  if (!value.empty()) {
    TADLSession* other = FList->FindSession(value);
    if (other != nullptr && other != this)
      rtl::DatabaseErrorFmt(u"Duplicate session name '%s'", {rtl::AnsiToWide(value)}, this);
  }
  FSessionName = value;
}

void TADLSession::SetAutoSessionName(bool value) {
  if (value == FAutoSessionName) return;
  if (value) {
    CheckInactive();
    ValidateAutoSession(Owner(), true);
    FSessionNumber = -1;
    {
      // Finding a free number and marking it happen under one hold of the lock, so two sessions
      // cannot take the same one.
      TADLThreadSyncGuard section(FList->SessionSync(), true);
      rtl::TBits& numbers = FList->SessionNumbers();
      FSessionNumber = numbers.OpenBit();
      numbers.SetBits(FSessionNumber, true);
    }
    FAutoSessionName = true;
    UpdateAutoSessionName();
    return;
  }
  // The number goes back to the list, but FSessionNumber keeps its value. That is why the
  // destructor also tests FAutoSessionName: it could otherwise release a number another session
  // has taken since.
  if (FSessionNumber >= 0) {
    TADLThreadSyncGuard section(FList->SessionSync(), true);
    FList->SessionNumbers().SetBits(FSessionNumber, false);
  }
  FAutoSessionName = false;
}

void TADLSession::UpdateAutoSessionName() {
  // Lets SetSessionName through its AutoSessionName guard for this one call; the flag is lowered
  // again even if the name is refused. A component "Main" with number 0 becomes "Main_1".
  FUpdatingAutoSessionName = true;
  rtl::Finally(
      [&] {
        SetSessionName(rtl::WideToAnsi(rtl::Format(u"%s_%d", {Name(), int64_t{FSessionNumber + 1}})));
      },
      [&] { FUpdatingAutoSessionName = false; });
  SetSessionNames();
}

void TADLSession::SetName(std::u16string_view name) {
  // The component name is set first because the automatic session name is built from it. With
  // AutoSessionName on, the session must be inactive, as SetSessionName demands.
  rtl::TComponent::SetName(name);
  if (FAutoSessionName) UpdateAutoSessionName();
}

void TADLSession::SetSessionNames() {
  if (Owner() == nullptr) return;
  // Only direct components of the owner are visited. Datasets are compared ignoring case,
  // databases exactly, so a change of case alone reaches just the databases.
  for (int i = 0; i < Owner()->ComponentCount(); ++i) {
    rtl::TComponent* component = Owner()->Components(i);
    if (auto* dataSet = dynamic_cast<TADLRegisteredDataSet*>(component)) {
      if (rtl::AnsiCompareText(dataSet->SessionName(), FSessionName) != 0) dataSet->SetSessionName(FSessionName);
    } else if (auto* database = dynamic_cast<TADLDatabase*>(component)) {
      if (database->SessionName() != FSessionName) database->SetSessionNameStored(FSessionName);
    }
  }
}

void TADLSession::ValidateAutoSession(rtl::TComponent* owner, bool enabling) {
  if (owner == nullptr) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TADLSession*>(owner->Components(i));
    // This session may already be among the owner's components, as the base constructor was given
    // the owner, and must not count as its own rival.
    if (other == nullptr || other == this) continue;
    if (enabling)
      rtl::DatabaseError(u"Cannot enable AutoSessionName property with more than one session on a form or data-module",
                         this);
    if (other->AutoSessionName())
      rtl::DatabaseErrorFmt(
          u"Cannot add a session to the form or data-module while session '%s' has AutoSessionName enabled",
          {other->Name()}, this);
  }
}

void TADLSession::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  // Components inserted later get the name here; those already present got it from
  // SetSessionNames.
  if (!FAutoSessionName || operation != rtl::opInsert) return;
  if (auto* dataSet = dynamic_cast<TADLRegisteredDataSet*>(component)) {
    dataSet->SetSessionName(FSessionName);
  } else if (auto* database = dynamic_cast<TADLDatabase*>(component)) {
    database->SetSessionNameStored(FSessionName);
  }
}

}  // namespace adl
