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
// start), completes the database file signature ("ADL5"), detects the
// platform family, and sets MaxSessionCount (405) and the internal-file
// compression threshold (1433 bytes). EncryptionInUse is left alone: once
// the crypto layer has set it, it stays set for the life of the process, so
// a later engine start cannot stop the wiping of secrets it still holds.
void InitEngineCore();
// Drops the memory manager reference; the last one frees the manager.
void DoneEngineCore();

}  // namespace adl
