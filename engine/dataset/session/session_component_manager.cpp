/*
 * Keeps the engine-wide manager and the process-wide pointer to the current one. Init and Done
 * change the engine-wide manager under a mutex, while readers use the atomics alone; ManagerFlag
 * tells them whether it exists.
 */
#include "engine/dataset/session/session_component_manager.h"

#include <atomic>
#include <mutex>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {
namespace {

std::mutex EngineWideSync;
std::unique_ptr<TADLSessionComponentManager> EngineWideManager;
std::atomic<bool> ManagerFlag{false};
std::atomic<TADLSessionComponentManager*> CurrentManager{nullptr};

}  // namespace

TADLSessionComponentManager* InitSessionComponentManager() {
  std::lock_guard lock(EngineWideSync);
  if (!ManagerFlag.load()) {
    EngineWideManager = std::make_unique<TADLSessionComponentManager>();
    CurrentManager.store(EngineWideManager.get());
    // Raised last, so a reader that sees the flag set also finds a current manager stored.
    ManagerFlag.store(true);
  }
  return EngineWideManager.get();
}

TADLSessionComponentManager* GetSessionComponentManager() {
  if (!ManagerFlag.load()) throw EADLException(20007, msg::SEngineNotInitialized);
  return CurrentManager.load();
}

void DoneSessionComponentManager() {
  std::lock_guard lock(EngineWideSync);
  if (!ManagerFlag.load()) return;
  // Lowered before the manager is freed, so GetSessionComponentManager throws from here on instead
  // of handing out a pointer about to die.
  ManagerFlag.store(false);
  CurrentManager.store(nullptr);
  EngineWideManager.reset();
}

TADLSessionComponentManager* CurrentSessionComponentManager() { return CurrentManager.load(); }

void SetCurrentSessionComponentManager(TADLSessionComponentManager* manager) { CurrentManager.store(manager); }

std::unique_ptr<TADLSessionComponentManager> NewSessionComponentManager() {
  return std::make_unique<TADLSessionComponentManager>();
}

}  // namespace adl
