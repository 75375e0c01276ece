// Fills the engine core's doors to the encryption library: the buffer
// encryption of the core's temporary files and the hex/Base64 text of BLOB
// values. Called once at engine start, before the engine does work on other
// threads; calling it again changes nothing.
#pragma once

namespace adl {

void RegisterEngineCryptoServices();

}  // namespace adl
