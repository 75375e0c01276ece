// The engine's one start and stop, called by the program (and by the test
// programs) around all use of the engine.
//
// Counted and thread-safe: the first EngineInit starts the layers, later
// ones only count; the matching last EngineDone stops them. A start runs
// InitEngineCore, RegisterEngineCryptoServices, registerUpperServices (the
// layers above register their services there: they are not known here; it
// runs before the built-in databases are made, which ask for the
// stored-function catalogue), InitTableEngine and InitStorageEngine (the
// built-in databases "MEMORY" and "TEMP", the storage cursors, the table
// copier), this layer's services, and makes the session list with
// "Default". The
// stop closes every dataset and database component first, so that nothing
// runs on a database the storage frees, then frees the sessions and stops
// the layers in reverse.
#pragma once

#include <functional>

namespace adl {

void EngineInit(const std::function<void()>& registerUpperServices = {});
void EngineDone();
// Between the first EngineInit and the last EngineDone.
bool EngineStarted();

}  // namespace adl
