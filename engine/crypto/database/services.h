// Registers the encryption library's implementations of the engine core's
// seams in the services registry (engine/core/services/registry.h): the
// buffer encryption of the core's temporary files (TADLBufferCrypto).
// Called once at engine start, before the engine does work on other threads;
// calling it again replaces the implementation with an equal one.
#pragma once

namespace adl {

void RegisterEngineCryptoServices();

}  // namespace adl
