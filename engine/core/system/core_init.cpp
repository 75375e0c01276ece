/*
 * Takes the memory manager reference first, then writes fixed values into shared settings, so
 * every further start sets them again.
 */
#include "engine/core/system/core_init.h"

#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"

namespace adl {

void InitEngineCore() {
  InitMemoryManager();
  DatabaseFileSignature[0] = 'A';
  DetectWindowsVersion();
  MaxSessionCount = 405;
  InternalFileCompressionThreshold = 1433;
}

void DoneEngineCore() { DoneMemoryManager(); }

}  // namespace adl
