/*
 * Fills byte buffers through rtl::RandomBytes, and builds a text one character at a time from
 * rtl::Random XORed with the tick count.
 */
#include "engine/crypto/random/os_random.h"

#include "rtl/base/system.h"

namespace adl {

void GenerateRandomBytes(void* buffer, int32_t size) {
  if (size > 0) rtl::RandomBytes(buffer, static_cast<std::size_t>(size));
}

void GenerateRandomString(int32_t count, rtl::AnsiString& text) {
  rtl::WipeAnsiString(text);
  for (int32_t i = 0; i < count; ++i) {
    const auto r = static_cast<uint32_t>(rtl::Random(2147483647));
    text += static_cast<char>((r ^ rtl::GetTickCount()) % 255 + 1);
  }
}

}  // namespace adl
