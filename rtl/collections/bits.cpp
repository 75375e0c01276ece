/*
 * Packs bits into 64-bit words and grows the storage on demand. A write past the end goes through
 * SetSize, while a read there raises.
 */
#include "rtl/collections/bits.h"

#include <bit>

namespace rtl {
namespace {

[[noreturn]] void RaiseBitsError() { throw EBitsError(u"Bits index out of range"); }

}  // namespace

void TBits::SetSize(int newSize) {
  if (newSize < 0) RaiseBitsError();
  FWords.resize((static_cast<std::size_t>(newSize) + 63) / 64);
  // Bits beyond the size stay clear, so growing again shows clear bits.
  if (newSize % 64 != 0) FWords.back() &= (uint64_t{1} << (newSize % 64)) - 1;
  FSize = newSize;
}

bool TBits::Bits(int index) const {
  if (index < 0 || index >= FSize) RaiseBitsError();
  return (FWords[index / 64] >> (index % 64)) & 1;
}

void TBits::SetBits(int index, bool value) {
  // INT32_MAX is refused because the size it needs, index + 1, would overflow int.
  if (index < 0 || index == INT32_MAX) RaiseBitsError();
  if (index >= FSize) SetSize(index + 1);
  uint64_t mask = uint64_t{1} << (index % 64);
  if (value) {
    FWords[index / 64] |= mask;
  } else {
    FWords[index / 64] &= ~mask;
  }
}

int TBits::OpenBit() const {
  for (std::size_t w = 0; w < FWords.size(); ++w) {
    if (FWords[w] != ~uint64_t{0}) {
      // With size 3 and all three bits set this gives 3, an unused bit, so the result is capped at
      // Size.
      int bit = static_cast<int>(w * 64) + std::countr_one(FWords[w]);
      return bit < FSize ? bit : FSize;
    }
  }
  return FSize;
}

}  // namespace rtl
