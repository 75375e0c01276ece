// The table engine's part of the engine's start and stop.
//
// EngineInit calls InitTableEngine after InitEngineCore (and the crypto
// services); EngineDone calls DoneTableEngine before DoneEngineCore.
#pragma once

namespace adl {

// Takes a reference on the engine memory manager, makes the registry of
// open databases and allows the cache-manager thread, which the first page
// cache then starts.
void InitTableEngine();
// Stops the cache-manager thread and joins it (waiting for a pass in
// progress) before anything is freed, also when no cache was made; then
// frees every database left in the registry and drops the memory manager
// reference.
void DoneTableEngine();

}  // namespace adl
