// Byte buffers written as hexadecimal text for the crypto tests' vectors,
// and a cipher run over a whole buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crypto/cipher/cipher.h"

namespace crypto_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(std::string_view hex) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return b;
}

inline std::string ToHex(const uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// 0, 1, 2, ... as a message of n bytes.
inline Bytes Counting(std::size_t n, uint8_t start = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i);
  return b;
}

// One Encode (or Decode) call over the whole buffer, into a new one.
inline Bytes Code(adl::TCryptCipher& c, const Bytes& data, bool decode = false) {
  Bytes out(data.size());
  if (decode) {
    c.Decode(data.data(), out.data(), static_cast<int32_t>(data.size()));
  } else {
    c.Encode(data.data(), out.data(), static_cast<int32_t>(data.size()));
  }
  return out;
}

}  // namespace crypto_test
