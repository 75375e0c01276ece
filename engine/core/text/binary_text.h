// Binary data as hexadecimal and Base64 text: the engine's one codec for
// them, with the rules of the cipher library's hexadecimal and Base64 format
// classes, which run on it (engine/crypto/format). The BLOB text routines
// (text/blob_text.h) and HexData call it directly.
//
// Character tables start with their digits: a hexadecimal table has the
// prefix markers X and $ right after its 16 digits, the Base64 table its
// "=" after its 64 digits. The characters after those are the separators
// the library's validity checks accept; decoding does not take them.
//
// Hexadecimal: two digits per byte, high nibble first. Decoding looks each
// character up among the table's 16 digits and two markers, then its
// upper-case form among the digits, and raises ECryptException "Input is not
// an valid HEX format." for any other character (a separator too). A digit
// fills the high nibble of the next byte, or its low nibble when a high one
// is pending; the first marker discards what was decoded before it, later
// ones are ignored; a last unpaired digit is dropped.
//
// Base64: the standard alphabet, "=" padding, no line breaks. Decoding reads
// groups of up to four digits, skipping every character that is neither a
// digit nor "="; an "=" ends the text after its group; a group of 1 to 3
// digits is completed with zero bits and yields one byte less than its digit
// count (so a single digit yields nothing). It never raises.
//
// No state; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/text/code_page.h"

namespace adl::textcoding {

inline constexpr std::string_view KHexTable =
    "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
inline constexpr std::string_view KMime64Table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= $()[]{},;:-_\\*\"'\t\n\r";

inline constexpr int KHexMarkerFirst = 16;  // X; $ follows at 17
inline constexpr int KMime64Pad = 64;       // position of "=" in the Base64 table

// Position of `c` among the first `count` characters of `table`, or -1.
int TablePosition(std::string_view table, int count, char c);

// Two characters per byte from the first 16 of `table`; empty for size <= 0.
rtl::AnsiString HexEncode(const void* data, int32_t size, std::string_view table = KHexTable);

// The digit walk of hexadecimal decoding. `lookup` maps a character to a
// digit (0 to 15), a prefix marker (16 or 17) or -1 to skip it.
template <class Lookup>
rtl::AnsiString HexDecodeWith(std::string_view text, Lookup lookup) {
  rtl::AnsiString out;
  out.reserve(text.size() / 2);
  bool markerSeen = false;
  bool highPending = false;
  uint8_t high = 0;
  for (const char c : text) {
    const int v = lookup(c);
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

// Hexadecimal decoding as described above; `formatName` names the format in
// the error message.
rtl::AnsiString HexDecode(std::string_view text, std::string_view table = KHexTable,
                          std::string_view formatName = "HEX");

// Base64 of the bytes; empty for size <= 0.
rtl::AnsiString Base64Encode(const void* data, int32_t size);
rtl::AnsiString Base64Decode(std::string_view text, std::string_view table = KMime64Table);

}  // namespace adl::textcoding
