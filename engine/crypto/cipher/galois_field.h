// Multiplication in GF(2^8) modulo a given polynomial (with its x^8 term),
// as the ciphers' diffusion layers and S-boxes use it. constexpr so that the
// ciphers' tables are built at compile time.
#pragma once

#include <cstdint>

namespace adl {

constexpr uint8_t GFMul(uint8_t a, uint8_t b, unsigned polynomial) {
  unsigned r = 0, x = a;
  for (; b; b >>= 1) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= polynomial;
  }
  return static_cast<uint8_t>(r);
}

}  // namespace adl
