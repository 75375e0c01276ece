// TADLSession: the session component. It groups database components,
// serialises the engine work that must not overlap (every connect and
// create of its databases runs under LockSession, the one process-wide
// session lock), and opens databases on behalf of datasets, counting their
// references.
//
// Active exactly while it has a Handle (its session component manager):
// the default session's is the engine-wide manager, any other session's
// its own. Activating another session activates the default one first.
// Databases the session made for datasets are owned by it; the others are
// only listed. When it goes, every listed database is closed and forgets
// it. Used by one thread at a time; the lock count belongs to the session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/component/component.h"

namespace rtl {
class TStrings;
}

namespace adl {

class TADLBaseSession;
class TADLDatabase;
class TADLResultTablePool;
class TADLSessionComponentManager;
class TADLSessionList;
class TADLWideStringList;

enum TADLDatabaseEvent { dbOpen, dbClose, dbAdd, dbRemove };
using TADLDatabaseNotifyEvent = std::function<void(TADLDatabaseEvent event, TADLDatabase* database)>;

class TADLSession : public rtl::TComponent {
public:
  // Joins the session list: EADLException 20007 outside an engine start.
  explicit TADLSession(rtl::TComponent* owner);
  ~TADLSession() override;
  const char* ClassName() const override { return "TADLSession"; }

  bool Active() const { return FHandle != nullptr; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Makes the session current, activating it when needed.
  TADLSessionComponentManager* Handle();
  // nullptr while inactive; changes nothing.
  TADLSessionComponentManager* HandleIfActive() const { return FHandle; }
  bool IsDefault() const { return FDefault; }

  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(std::string_view value);
  bool AutoSessionName() const { return FAutoSessionName; }
  void SetAutoSessionName(bool value);
  bool KeepConnections() const { return FKeepConnections; }
  void SetKeepConnections(bool value) { FKeepConnections = value; }
  // The component name; with AutoSessionName the session name follows it.
  void SetName(std::u16string_view name);

  // Every lock is exclusive; writeMode is accepted for the callers' sake.
  // Nested locks of the thread holding the session lock are counted; the
  // session becomes current at depth 1.
  void LockSession(bool writeMode);
  void UnlockSession();
  int32_t LockCount() const { return FLockCount; }

  // A database for a dataset, opened and counted (one reference), or
  // nullptr when it does not exist or cannot be opened.
  TADLDatabase* OpenDatabase(std::string_view databaseName, bool inMemory, bool temporary);
  TADLDatabase* DoOpenDatabase(std::string_view databaseName, bool inMemory, bool temporary,
                               rtl::TComponent* owner);
  // Drops one reference; at 0 a database without KeepConnection closes (a
  // temporary one is freed, except the one this session made for datasets,
  // which is closed and kept for the next temporary table).
  void CloseDatabase(TADLDatabase* database);
  // Frees the temporary databases no dataset uses (the kept one too).
  void DropConnections();
  TADLDatabase* FindDatabase(std::string_view databaseName, bool inMemory, bool temporary, rtl::TComponent* owner);
  // The engine session of a shared database of that name, nullptr when none.
  TADLBaseSession* FindSharedHandle(std::string_view databaseName, bool inMemory, bool temporary);

  TADLDatabase* GetDatabase(int32_t index) const { return FDatabases.at(static_cast<size_t>(index)); }
  int32_t DatabaseCount();
  void GetDatabaseNames(rtl::TStrings& list);
  // The list is cleared, then filled with the tables of the database,
  // opened for the call.
  void GetTableNames(std::string_view databaseName, bool inMemory, bool temporary, rtl::TStrings& list);
  void GetTableNames(std::string_view databaseName, bool inMemory, bool temporary, TADLWideStringList& list);

  // Called by the database component when it joins or leaves the session.
  void AddDatabase(TADLDatabase* database);
  void RemoveDatabase(TADLDatabase* database);
  void DBNotification(TADLDatabaseEvent event, TADLDatabase* database);

  void SetOnDBNotify(TADLDatabaseNotifyEvent value) { FOnDBNotify = std::move(value); }
  void SetOnStartup(std::function<void(TADLSession*)> value) { FOnStartup = std::move(value); }

  // Set by the session list for its first session.
  void SetDefault() { FDefault = true; }
  // The statements' result tables kept for reuse (temporary tables open
  // through this session's databases).
  TADLResultTablePool& ResultTables() { return *FResultTables; }

protected:
  void Loaded() override;
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
  // Opens the database for the call and hands its table names to take.
  void ReadTableNames(std::string_view databaseName, bool inMemory, bool temporary,
                      const std::function<void(const TADLWideStringList&)>& take);
  void CheckInactive();
  void MakeCurrent();
  void StartSession(bool value);
  void ValidateAutoSession(rtl::TComponent* owner, bool enabling);
  void UpdateAutoSessionName();
  void SetSessionNames();
  // DatabaseName ignoring case, InMemory and Temporary.
  static bool Matches(TADLDatabase* database, std::string_view databaseName, bool inMemory, bool temporary);

  TADLSessionList* FList;
  TADLSessionComponentManager* FHandle = nullptr;
  std::unique_ptr<TADLSessionComponentManager> FOwnHandle;  // a non-default session's
  std::vector<TADLDatabase*> FDatabases;
  bool FStreamedActive = false;
  bool FKeepConnections = true;
  bool FDefault = false;
  bool FAutoSessionName = false;
  bool FUpdatingAutoSessionName = false;
  bool FDestroying = false;
  std::string FSessionName;
  int32_t FSessionNumber = -1;
  int32_t FLockCount = 0;
  std::unique_ptr<TADLResultTablePool> FResultTables;
  TADLDatabaseNotifyEvent FOnDBNotify;
  std::function<void(TADLSession*)> FOnStartup;
};

// LockSession / UnlockSession for one scope.
class TADLSessionLock {
public:
  explicit TADLSessionLock(TADLSession& session) : FSession(session) { FSession.LockSession(true); }
  ~TADLSessionLock() { FSession.UnlockSession(); }
  TADLSessionLock(const TADLSessionLock&) = delete;
  TADLSessionLock& operator=(const TADLSessionLock&) = delete;

private:
  TADLSession& FSession;
};

}  // namespace adl
