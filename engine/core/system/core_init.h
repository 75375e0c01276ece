// The engine core's part of the engine's start and stop.
//
// EngineInit calls InitEngineCore before anything else of the engine runs,
// then each upper layer's registration of its services (services/registry.h),
// and EngineDone calls DoneEngineCore last. Nothing of the core depends on
// static initialisation order: its tables are constants, and the settings
// below are filled in here. The registry is left alone: it is filled by the
// layers above, and registering again at a later start replaces what is
// there.
#pragma once

namespace adl {

// Takes a reference on the engine memory manager (creating it on the first
// start), clears EncryptionInUse, completes the database file signature,
// detects the platform family, and sets MaxSessionCount (405) and the
// internal-file compression threshold (1433 bytes).
void InitEngineCore();
// Drops the memory manager reference; the last one frees the manager.
void DoneEngineCore();

}  // namespace adl
