#include "engine/dataset/system/engine_init.h"

#include <mutex>

#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/dataset/database/table_rebuild_copier.h"
#include "engine/dataset/dataset/dataset_registry.h"
#include "engine/dataset/session/session_component_manager.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/expr_table_factory.h"
#include "engine/dataset/table/result_table_pool.h"
#include "engine/storage/system/storage_init.h"
#include "engine/table/system/table_init.h"

namespace adl {
namespace {

std::mutex StartSync;
int StartCount = 0;

void StartLayers(const std::function<void()>& registerUpperServices) {
  InitEngineCore();
  RegisterEngineCryptoServices();
  // Before the storage makes its built-in databases: the memory database
  // takes its stored-function catalogue from the factory the SQL layer
  // registers here.
  if (registerUpperServices) registerUpperServices();
  InitTableEngine();
  InitStorageEngine();
  // In place of the storage's copier, registered by InitStorageEngine.
  RegisterTableRebuildCopier();
  RegisterExprTableFactory();
  CreateSessionList();
}

void StopLayers() {
  // Kept result tables close while their databases are still there.
  ClearKeptResultTables();
  DataSetRegistry().DisconnectAll();
  FreeSessionList();
  DoneSessionComponentManager();
  UnregisterExprTableFactory();
  DoneStorageEngine();
  DoneTableEngine();
  DoneEngineCore();
}

}  // namespace

void EngineInit(const std::function<void()>& registerUpperServices) {
  std::lock_guard lock(StartSync);
  if (StartCount++ > 0) return;
  try {
    StartLayers(registerUpperServices);
  } catch (...) {
    StartCount = 0;
    throw;
  }
}

void EngineDone() {
  std::lock_guard lock(StartSync);
  if (StartCount == 0 || --StartCount > 0) return;
  StopLayers();
}

bool EngineStarted() {
  std::lock_guard lock(StartSync);
  return StartCount > 0;
}

}  // namespace adl
