#include "engine/table/system/table_init.h"

#include "engine/core/system/memory_manager.h"
#include "engine/table/cache/cache_manager.h"

namespace adl {

void InitTableEngine() {
  InitMemoryManager();
  StartCacheManager();
}

void DoneTableEngine() {
  StopCacheManager();
  DoneMemoryManager();
}

}  // namespace adl
