// The exceptions of the cipher library. ECryptException is the library's own
// (declared in the core, whose hexadecimal codec raises it for the library's
// format); EProtection, ERandom and EStringFormat are those of its protection
// chain, random generators and string formats. The engine's crypto calls
// raise EADLException instead.
#pragma once

#include "engine/core/error/exception.h"

namespace adl {

RTL_DECLARE_EXCEPTION(EProtection, CryptExceptionBase)
RTL_DECLARE_EXCEPTION(ERandom, CryptExceptionBase)
RTL_DECLARE_EXCEPTION(EStringFormat, CryptExceptionBase)

}  // namespace adl
