/*
 * Turns bytes into hexadecimal or Base64 text and back, a digit's value being its index in the
 * character table. Encoders index the table directly; decoders search it through TablePosition,
 * with a count that keeps the separators behind the digits from matching. For hexadecimal,
 * HexDecode supplies only the character lookup, and HexDecodeWith assembles the bytes.
 */
#include "engine/core/text/binary_text.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/text/format.h"

namespace adl::textcoding {

// Decoding relies on these fixed positions, so a shifted marker or pad stops the build.
static_assert(KHexTable.size() == 48 && KMime64Table.size() == 85);
static_assert(KHexTable[KHexMarkerFirst] == 'X' && KHexTable[KHexMarkerFirst + 1] == '$');
static_assert(KMime64Table[KMime64Pad] == '=');

int TablePosition(std::string_view table, int count, char c) {
  const auto pos = table.substr(0, static_cast<std::size_t>(count)).find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

rtl::AnsiString HexEncode(const void* data, int32_t size, std::string_view table) {
  rtl::AnsiString out;
  if (size <= 0) return out;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.reserve(static_cast<std::size_t>(size) * 2);
  for (int32_t i = 0; i < size; ++i) {
    out.push_back(table[bytes[i] >> 4]);
    out.push_back(table[bytes[i] & 0x0F]);
  }
  return out;
}

rtl::AnsiString HexDecode(std::string_view text, std::string_view table, std::string_view formatName) {
  return HexDecodeWith(text, [&](char c) {
    int v = TablePosition(table, KHexMarkerFirst + 2, c);
    // With the default table 'a' is retried as 'A' and gives 10, while 'x' becomes 'X', which lies
    // outside the 16 digits searched here, and raises.
    if (v < 0 && c >= 'a' && c <= 'z') v = TablePosition(table, 16, static_cast<char>(c - 'a' + 'A'));
    if (v < 0) throw ECryptException(rtl::Format(msg::SInvalidTextFormat, {formatName}));
    return v;
  });
}

rtl::AnsiString Base64Encode(const void* data, int32_t size) {
  rtl::AnsiString out;
  if (size <= 0) return out;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((static_cast<std::size_t>(size) + 2) / 3 * 4);
  for (int32_t i = 0; i < size; i += 3) {
    const int32_t n = size - i < 3 ? size - i : 3;
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    // n bytes need n + 1 digits and padding fills the rest: the single byte 0x4D gives digits 19
    // and 16, so "TQ==".
    for (int k = 0; k < 4; ++k) out.push_back(k <= n ? KMime64Table[(group >> (18 - 6 * k)) & 0x3F] : '=');
  }
  return out;
}

rtl::AnsiString Base64Decode(std::string_view text, std::string_view table) {
  rtl::AnsiString out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::size_t i = 0;
  bool atEnd = text.empty();
  while (!atEnd) {
    uint32_t group = 0;
    int digits = 0;
    while (digits < 4 && i < text.size()) {
      const int v = TablePosition(table, KMime64Pad + 1, text[i++]);
      if (v < 0) continue;
      if (v == KMime64Pad) {
        atEnd = true;
        break;
      }
      group |= static_cast<uint32_t>(v) << (18 - 6 * digits);
      ++digits;
    }
    if (i >= text.size()) atEnd = true;
    if (digits == 0) break;
    // Three digits hold 18 bits, enough for two whole bytes, so "TWE=" yields "Ma".
    const int keep = digits == 4 ? 3 : digits - 1;
    for (int k = 0; k < keep; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace adl::textcoding
