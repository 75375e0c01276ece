// The storage's part of the engine's start and stop.
//
// EngineInit calls InitStorageEngine after InitTableEngine; EngineDone calls
// DoneStorageEngine before DoneTableEngine.
#pragma once

namespace adl {

// Takes a reference on the engine memory manager, sets the budget of
// temporary records from the free memory, and registers the built-in
// databases in the registry of open databases: the temporary database
// "TEMP", and the local cursor as the table engine's storage cursors; and
// the table copier of whole-database rebuilds (maintenance/table_copier.h).
void InitStorageEngine();
// Frees every database left in the registry, last registered first, which
// closes their files, drops the table copier and the memory manager
// reference.
void DoneStorageEngine();

}  // namespace adl
