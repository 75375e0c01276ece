// The engine's CRC-32 and the name hashes built on it.
//
// CalcCRC32 is the reflected IEEE 802.3 CRC (polynomial 0xEDB88320) without
// inversion before or after: the caller's start value goes in as it is and
// the register comes out as it is. Names are hashed over their bytes (8-bit)
// or their UTF-16 little-endian code units, upper-cased first when asked.
//
// A name hash only narrows a search: two names are the same name when their
// hashes are equal and their upper-cased texts are too (rtl::SameText), so a
// colliding name never stands in for another.
//
// CombineHashValues folds a sequence of hashes into one, the element's index
// choosing a byte permutation of the element's hash.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace adl {

inline constexpr std::array<uint32_t, 256> CRC32Table = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

constexpr uint32_t CRC32Byte(uint32_t crc, uint8_t byte) {
  return (crc >> 8) ^ CRC32Table[(crc ^ byte) & 0xFF];
}

// An ASCII character upper-cased as the case map does it: a-z only.
constexpr char16_t RaiseAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// CRC over `size` bytes at `data`; crc unchanged for nullptr or size <= 0.
uint32_t CalcCRC32(uint32_t crc, const void* data, int32_t size);

// CRC from 0 over the UTF-16 little-endian code units of `name`, as is.
constexpr uint32_t WideNameCRC(std::u16string_view name) {
  uint32_t crc = 0;
  for (char16_t c : name) {
    crc = CRC32Byte(crc, static_cast<uint8_t>(c & 0xFF));
    crc = CRC32Byte(crc, static_cast<uint8_t>(c >> 8));
  }
  return crc;
}

// 0 for an empty name.
uint32_t GetNameHashA(std::string_view name, bool upperCase);
uint32_t GetNameHashW(std::u16string_view name, bool upperCase);

// The rule above: a name with its hash matches a stored name with its hash.
bool IsSameName(uint32_t hash, std::u16string_view name, uint32_t storedHash, std::u16string_view storedName);

uint32_t CombineHashValues(uint32_t hash, uint32_t value, uint8_t position);

}  // namespace adl
