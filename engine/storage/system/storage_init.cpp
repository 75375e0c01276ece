/*
 * Brings up the process-wide services the storage needs and takes them down again. The memory
 * manager starts first, because the budget for temporary records is computed from its free memory,
 * and it goes last, after the registered databases have been freed.
 */
#include "engine/storage/system/storage_init.h"

#include <memory>

#include "engine/core/services/registry.h"
#include "engine/core/system/memory_manager.h"
#include "engine/storage/cursor/local_storage_cursors.h"
#include "engine/storage/maintenance/table_copier.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/table/database/database_registry.h"

namespace adl {

void InitStorageEngine() {
  InitMemoryManager();
  // A tenth of the free memory, as for the temporary page managers' pages.
  SetTemporaryRecordMemoryLimit(EngineMemoryManager->GetFreeMemorySize() / 10);
  DatabaseRegistry().Register(std::make_unique<TADLMemoryDatabaseData>());
  DatabaseRegistry().Register(std::make_unique<TADLTemporaryDatabaseData>());
  RegisterLocalStorageCursors();
  TADLServices::Register<TADLTableCopier>(std::make_unique<TADLRepairTableCopier>());
}

void DoneStorageEngine() {
  // Registering null takes the copier out of the services before the databases go.
  TADLServices::Register<TADLTableCopier>(nullptr);
  DatabaseRegistry().FreeAll();
  DoneMemoryManager();
}

}  // namespace adl
