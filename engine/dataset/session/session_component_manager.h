// TADLSessionComponentManager: the identity of an active session component
// (its Handle), which engine sessions keep to tell which session component
// they belong to. The default session uses the engine-wide manager, made by
// InitSessionComponentManager at its first activation after an engine
// start; every other session makes a manager of its own when activated.
//
// The flag and the current manager are process-wide atomics; the current
// manager is bookkeeping only (TADLSessionList::CurrentSession reads it).
#pragma once

#include <memory>

namespace adl {

class TADLSessionComponentManager {};

// Makes the engine-wide manager (and makes it current) unless it exists;
// the engine-wide manager. The default session takes this one rather than
// the current manager, which another session may have made its own.
TADLSessionComponentManager* InitSessionComponentManager();
// The current manager; EADLException 20007 "Database Engine is not
// initialized" while the engine-wide one does not exist.
TADLSessionComponentManager* GetSessionComponentManager();
// Frees the engine-wide manager; the current manager is then none.
void DoneSessionComponentManager();
TADLSessionComponentManager* CurrentSessionComponentManager();
void SetCurrentSessionComponentManager(TADLSessionComponentManager* manager);
std::unique_ptr<TADLSessionComponentManager> NewSessionComponentManager();

}  // namespace adl
