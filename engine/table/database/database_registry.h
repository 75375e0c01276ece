// The registry of open databases: one process-wide list of the database
// datas that sessions share, found by name with FindDatabaseData.
//
// The engine's start registers the built-in "MEMORY" first and "TEMP"
// second; a session that finds no open database of its name creates one
// and registers it, holding the registry's lock (Sync) across the lookup
// and the registration. The registry owns what is registered: Unregister
// hands a database data back to whoever frees it, and DoneTableEngine
// frees whatever is left. The lock is re-entrant and held during every
// walk, registration and removal.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/sync/read_write_lock.h"

namespace adl {

class TADLDatabaseData;

class TADLDatabaseRegistry {
public:
  TADLDatabaseRegistry() = default;
  TADLDatabaseRegistry(const TADLDatabaseRegistry&) = delete;
  TADLDatabaseRegistry& operator=(const TADLDatabaseRegistry&) = delete;

  TADLReadWriteThreadSync& Sync() { return FSync; }

  // Appends it; the registered object.
  TADLDatabaseData* Register(std::unique_ptr<TADLDatabaseData> databaseData);
  // Takes it out; nullptr when it is not registered.
  std::unique_ptr<TADLDatabaseData> Unregister(TADLDatabaseData* databaseData);
  // Frees every registered database data, last registered first.
  void FreeAll();
  int32_t Count();
  // databaseData is registered and was opened under exactly these names: a
  // cheap stand-in for a FindDatabaseData that would find it, which makes
  // a disk database's names canonical and looks at its file.
  bool Holds(const TADLDatabaseData* databaseData, std::string_view databaseName,
             std::u16string_view databaseNameUnicode);

  // The first match in registration order. The key is the name hash of
  // databaseNameUnicode for a disk lookup with that name, else of
  // databaseName. A memory lookup (inMemory only) matches memory databases
  // by DatabaseName, a temporary one (temporary only) temporary databases;
  // a disk lookup (neither) asks each database whether the names mean it
  // (IsDatabaseNamed: the built-in ones by either name's hash, so that an
  // empty name finds "MEMORY" and a built-in name in any letter case finds
  // the built-in database; a database file by the file the names lead to);
  // both flags match nothing.
  TADLDatabaseData* FindDatabaseData(bool inMemory, bool temporary, std::string_view databaseName,
                                     std::u16string_view databaseNameUnicode);

private:
  TADLReadWriteThreadSyncBySingleCriticalSection FSync;
  std::vector<std::unique_ptr<TADLDatabaseData>> FDatabases;
};

// The process's registry.
TADLDatabaseRegistry& DatabaseRegistry();

// DatabaseRegistry().FindDatabaseData.
TADLDatabaseData* FindDatabaseData(bool inMemory, bool temporary, std::string_view databaseName,
                                   std::u16string_view databaseNameUnicode);

}  // namespace adl
