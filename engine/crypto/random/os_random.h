// The random sources of the engine's encryption: random bytes for control
// blocks, random keys and random init vectors, and a random text.
// Thread-safe.
#pragma once

#include <cstdint>

#include "rtl/text/code_page.h"

namespace adl {

// Fills size bytes from the operating system's generator; nothing for
// size <= 0.
void GenerateRandomBytes(void* buffer, int32_t size);
// Replaces text with count characters of codes 1 to 255 (never zero), drawn
// from the runtime's generator mixed with the tick count; not key material.
void GenerateRandomString(int32_t count, rtl::AnsiString& text);

}  // namespace adl
