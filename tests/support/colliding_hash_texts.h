// Two different texts whose value hashes are equal. The hash of a text of
// more than ten bytes is a CRC-32 of its bytes, and CRC-32 is linear: four
// bytes appended to any prefix can steer it to any chosen value. The four
// bytes are worked out backwards from the target through the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/system/constants.h"
#include "engine/core/text/name_hash.h"

namespace adl::test {

// The four bytes that take the CRC register from `state` to `target`.
inline std::array<uint8_t, 4> CRCPatch(uint32_t state, uint32_t target) {
  std::array<uint8_t, 256> indexOfTopByte{};
  for (uint32_t i = 0; i < 256; ++i) indexOfTopByte[CRC32Table[i] >> 24] = static_cast<uint8_t>(i);
  uint32_t r = target;
  for (int k = 0; k < 4; ++k) {
    const uint8_t i = indexOfTopByte[r >> 24];
    r = ((r ^ CRC32Table[i]) << 8) | i;
  }
  const uint32_t bytes = r ^ state;
  return {static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8), static_cast<uint8_t>(bytes >> 16),
          static_cast<uint8_t>(bytes >> 24)};
}

// first and a text of the same length starting "Collision " whose hashes
// are equal; printable ASCII only.
inline std::pair<std::string, std::string> CollidingTexts() {
  const std::string first = "Collision pair: first row";
  const uint32_t target = CalcCRC32(ValueHashSeed, first.data(), static_cast<int32_t>(first.size()));
  for (int attempt = 0;; ++attempt) {
    std::string second = "Collision " + std::to_string(attempt);
    second.resize(first.size() - 4, '.');
    const uint32_t state = CalcCRC32(ValueHashSeed, second.data(), static_cast<int32_t>(second.size()));
    const std::array<uint8_t, 4> patch = CRCPatch(state, target);
    bool printable = true;
    for (uint8_t b : patch) printable = printable && b >= 0x21 && b <= 0x7E;
    if (!printable) continue;
    second.append(patch.begin(), patch.end());
    return {first, second};
  }
}

}  // namespace adl::test
