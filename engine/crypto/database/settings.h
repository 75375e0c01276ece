// Settings of the engine's encryption, set at engine start and read when
// crypto parameter objects are created. Thread-safe.
#pragma once

#include "rtl/text/code_page.h"

namespace adl {

// The password a new crypto parameter object starts with: the engine's
// default password unless the engine is told otherwise. The setting is the
// only place that text lives.
rtl::AnsiString GetDefaultCryptoPassword();
void SetDefaultCryptoPassword(const rtl::AnsiString& value);

}  // namespace adl
