/*
 * Copies a stored text out as UTF-16 in the host's byte order, choosing the way by the text's
 * width and the host's endianness.
 */
#include "rtl/text/stored_text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"

namespace rtl {

void CopyStoredText(const TStoredText& text, char16_t* out) {
  // A default record has a null Data, which memcpy must not be given even for zero bytes.
  if (text.Length == 0) return;
  if (!text.Wide) return AnsiToWide({static_cast<const char*>(text.Data), text.Length}, out);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, text.Data, text.Length * 2);
  } else {
    auto bytes = static_cast<const uint8_t*>(text.Data);
    for (std::size_t i = 0; i < text.Length; ++i) out[i] = static_cast<char16_t>(GetLE<uint16_t>(bytes + 2 * i));
  }
}

}  // namespace rtl
