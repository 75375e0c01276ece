// The alphabets and coding steps shared by the format classes (crypt_format)
// and the string formats (string_format). Internal to the crypto library.
//
// Each table starts with its digits; the characters after them are accepted
// by the validity checks as separators (hexadecimal tables also carry the
// prefix markers X and $ right after the 16 digits).
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/text/code_page.h"

namespace adl::textcoding {

inline constexpr std::string_view KHexTable =
    "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
inline constexpr std::string_view KHexLowerTable =
    "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
inline constexpr std::string_view KMime64Table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= $()[]{},;:-_\\*\"'\t\n\r";
inline constexpr std::string_view KUUTable =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
inline constexpr std::string_view KXXTable =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";

inline constexpr int KHexMarkerFirst = 16;  // X; $ follows at 17
inline constexpr int KMime64Pad = 64;       // position of "=" in the MIME table

// Position of `c` among the first `count` characters of `table`, or -1.
int TablePosition(std::string_view table, int count, char c);
// True when every character of the text occurs anywhere in `table`.
bool AllInTable(const char* text, int32_t size, std::string_view table);

// Two characters per byte, high nibble first, from the first 16 of `table`.
rtl::AnsiString HexEncode(const uint8_t* data, int32_t size, std::string_view table);

// Decodes hexadecimal text. `lookup` maps a character to a digit (0 to 15),
// a prefix marker (16 or 17) or -1 to skip it. The first marker discards what
// was decoded so far; later ones are ignored. A last unpaired digit is dropped.
template <class Lookup>
rtl::AnsiString HexDecode(const char* text, int32_t size, Lookup lookup) {
  rtl::AnsiString out;
  out.reserve(size > 0 ? static_cast<std::size_t>(size) / 2 : 0);
  bool markerSeen = false;
  bool highPending = false;
  uint8_t high = 0;
  for (int32_t i = 0; i < size; ++i) {
    const int v = lookup(text[i]);
    if (v < 0) continue;
    if (v >= KHexMarkerFirst) {
      if (!markerSeen) {
        markerSeen = true;
        out.clear();
        highPending = false;
      }
      continue;
    }
    if (highPending) {
      out.push_back(static_cast<char>(high << 4 | v));
      highPending = false;
    } else {
      high = static_cast<uint8_t>(v);
      highPending = true;
    }
  }
  return out;
}

// Standard Base64, "=" padding, no line breaks.
rtl::AnsiString Base64Encode(const uint8_t* data, int32_t size);

}  // namespace adl::textcoding
