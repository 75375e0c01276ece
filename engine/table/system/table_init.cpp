/*
 * Starts the table engine's shared services one after another and stops them in exactly the
 * reverse order, memory manager last.
 */
#include "engine/table/system/table_init.h"

#include "engine/core/system/memory_manager.h"
#include "engine/table/cache/cache_manager.h"
#include "engine/table/database/database_registry.h"

namespace adl {

void InitTableEngine() {
  InitMemoryManager();
  DatabaseRegistry();
  StartCacheManager();
}

void DoneTableEngine() {
  StopCacheManager();
  DatabaseRegistry().FreeAll();
  DoneMemoryManager();
}

}  // namespace adl
