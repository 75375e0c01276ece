// The exceptions of the cipher library. ECryptException is the library's own;
// EProtection, ERandom and EStringFormat are those of its protection chain,
// random generators and string formats. The engine's crypto calls raise
// EADLException instead.
#pragma once

#include "rtl/base/exceptions.h"

namespace adl {

// The declaring macro needs an unqualified base name.
using CryptExceptionBase = rtl::Exception;

RTL_DECLARE_EXCEPTION(ECryptException, CryptExceptionBase)
RTL_DECLARE_EXCEPTION(EProtection, CryptExceptionBase)
RTL_DECLARE_EXCEPTION(ERandom, CryptExceptionBase)
RTL_DECLARE_EXCEPTION(EStringFormat, CryptExceptionBase)

}  // namespace adl
