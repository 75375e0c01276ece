#include "engine/core/text/name_hash.h"

#include <zlib.h>

#include "rtl/text/text_case.h"

namespace adl {

uint32_t CalcCRC32(uint32_t crc, const void* data, int32_t size) {
  if (data == nullptr || size <= 0) return crc;
  // zlib's CRC of the same polynomial works several bytes at a time (whole
  // pages are checked in the undo file); it inverts the register going in
  // and coming out, which ours does not.
  return ~static_cast<uint32_t>(::crc32(~crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

uint32_t GetNameHashA(std::string_view name, bool upperCase) {
  if (name.empty()) return 0;
  std::string text = upperCase ? rtl::AnsiUpperCase(name) : std::string(name);
  return CalcCRC32(0, text.data(), static_cast<int32_t>(text.size()));
}

uint32_t GetNameHashW(std::u16string_view name, bool upperCase) {
  if (!upperCase) return WideNameCRC(name);
  // Upper-cased character by character as it is hashed: no copy, and no
  // case-table look-up for ASCII, which maps a-z only.
  uint32_t crc = 0;
  for (const char16_t c : name) {
    const char16_t upper = c < 0x80 ? RaiseAscii(c) : rtl::WideUpperChar(c);
    crc = CRC32Byte(crc, static_cast<uint8_t>(upper & 0xFF));
    crc = CRC32Byte(crc, static_cast<uint8_t>(upper >> 8));
  }
  return crc;
}

bool IsSameName(uint32_t hash, std::u16string_view name, uint32_t storedHash, std::u16string_view storedName) {
  return hash == storedHash && rtl::SameText(name, storedName);
}

uint32_t CombineHashValues(uint32_t hash, uint32_t value, uint8_t position) {
  // Row r gives, for result bytes 3, 2, 1, 0, the byte of `value` to mix in.
  static constexpr uint8_t Permutations[12][4] = {
      {0, 1, 2, 3}, {0, 3, 1, 2}, {3, 1, 2, 0}, {2, 3, 1, 0}, {2, 0, 3, 1}, {2, 1, 0, 3},
      {3, 0, 2, 1}, {1, 3, 0, 2}, {1, 0, 3, 2}, {0, 3, 2, 1}, {2, 1, 3, 0}, {1, 0, 2, 3},
  };
  const uint8_t* p = Permutations[position % 12];
  uint32_t result = 0;
  for (int k = 3; k >= 0; --k) {
    uint32_t valueByte = (value >> (8 * p[3 - k])) & 0xFF;
    uint32_t hashByte = (hash >> (8 * k)) & 0xFF;
    result |= (hashByte ^ valueByte) << (8 * k);
  }
  return result;
}

}  // namespace adl
