/*
 * Keeps the open databases in one vector in registration order and finds them by walking it.
 * Registration, lookup and removal each take FSync themselves, for writing where the vector
 * changes and for reading where it is only walked. Pointers handed out are borrowed: they last
 * until the object is taken out and destroyed.
 */
#include "engine/table/database/database_registry.h"

#include <algorithm>

#include "engine/core/text/name_hash.h"
#include "engine/table/database/database_data.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLDatabaseData* TADLDatabaseRegistry::Register(std::unique_ptr<TADLDatabaseData> databaseData) {
  TADLThreadSyncGuard guard(FSync, true);
  FDatabases.push_back(std::move(databaseData));
  // Points at the heap object, not the vector's slot, so it survives later growth of the vector.
  return FDatabases.back().get();
}

std::unique_ptr<TADLDatabaseData> TADLDatabaseRegistry::Unregister(TADLDatabaseData* databaseData) {
  TADLThreadSyncGuard guard(FSync, true);
  auto it = std::find_if(FDatabases.begin(), FDatabases.end(),
                         [&](const auto& item) { return item.get() == databaseData; });
  if (it == FDatabases.end()) return nullptr;
  // Ownership moves out before the erase, which would otherwise destroy the database data with its
  // slot.
  std::unique_ptr<TADLDatabaseData> result = std::move(*it);
  FDatabases.erase(it);
  return result;
}

void TADLDatabaseRegistry::FreeAll() {
  std::vector<std::unique_ptr<TADLDatabaseData>> freed;
  {
    // Only the swap runs under this guard; the destructors run after it and already find the
    // registry empty.
    TADLThreadSyncGuard guard(FSync, true);
    freed.swap(FDatabases);
  }
  while (!freed.empty()) freed.pop_back();
}

int32_t TADLDatabaseRegistry::Count() {
  TADLThreadSyncGuard guard(FSync, false);
  return static_cast<int32_t>(FDatabases.size());
}

bool TADLDatabaseRegistry::Holds(const TADLDatabaseData* databaseData, std::string_view databaseName,
                                 std::u16string_view databaseNameUnicode) {
  TADLThreadSyncGuard guard(FSync, false);
  return std::any_of(FDatabases.begin(), FDatabases.end(), [&](const auto& item) {
    // The address is compared first and the names are read through the registered item, so
    // databaseData is never dereferenced and may be stale.
    return item.get() == databaseData && item->DatabaseName() == databaseName &&
           item->DatabaseNameUnicode() == databaseNameUnicode;
  });
}

TADLDatabaseData* TADLDatabaseRegistry::FindDatabaseData(bool inMemory, bool temporary,
                                                         std::string_view databaseName,
                                                         std::u16string_view databaseNameUnicode) {
  bool disk = !inMemory && !temporary;
  uint32_t key = disk && !databaseNameUnicode.empty() ? GetNameHashW(databaseNameUnicode, true)
                                                      : GetNameHashW(rtl::AnsiToWide(databaseName), true);
  auto nameHash = [](const TADLDatabaseData& db) { return GetNameHashW(rtl::AnsiToWide(db.DatabaseName()), true); };
  TADLThreadSyncGuard guard(FSync, false);
  // The flag is tested before the name, so a candidate of the wrong kind is never hashed.
  for (const auto& db : FDatabases) {
    bool match;
    if (inMemory && !temporary)
      match = db->InMemory() && nameHash(*db) == key;
    else if (temporary && !inMemory)
      match = db->Temporary() && nameHash(*db) == key;
    else if (disk)
      match = db->IsDatabaseNamed(databaseName, databaseNameUnicode, key);
    else
      match = false;
    if (match) return db.get();
  }
  return nullptr;
}

TADLDatabaseRegistry& DatabaseRegistry() {
  // Built on the first call, which C++ makes safe between threads.
  static TADLDatabaseRegistry registry;
  return registry;
}

TADLDatabaseData* FindDatabaseData(bool inMemory, bool temporary, std::string_view databaseName,
                                   std::u16string_view databaseNameUnicode) {
  return DatabaseRegistry().FindDatabaseData(inMemory, temporary, databaseName, databaseNameUnicode);
}

}  // namespace adl
