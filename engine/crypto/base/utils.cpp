// Coding utilities: see base/utils.h.
#include "engine/crypto/base/utils.h"

#include <cstring>

namespace adl {
namespace {

// One pass of the wipe; the empty asm makes the compiler assume the bytes are
// read afterwards, so no pass is treated as a dead store.
void WipePass(void* buffer, std::size_t size, uint8_t value) {
  std::memset(buffer, value, size);
  asm volatile("" : : "r"(buffer) : "memory");
}

}  // namespace

void WipeBuffer(void* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  const auto n = static_cast<std::size_t>(size);
  WipePass(buffer, n, 0x55);
  WipePass(buffer, n, 0xAA);
  WipePass(buffer, n, 0xFF);
  rtl::SecureZero(buffer, n);
}

void WipeBinary(rtl::AnsiString& s) {
  // The whole capacity: bytes of an earlier, longer value may still be there.
  if (s.capacity() > 0) {
    s.resize(s.capacity());
    WipeBuffer(s.data(), static_cast<int32_t>(s.size()));
  }
  s.clear();
}

void XorBuffers(const void* a, const void* b, int32_t size, void* dest) {
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  auto* pd = static_cast<uint8_t*>(dest);
  for (int32_t i = 0; i < size; ++i) pd[i] = pa[i] ^ pb[i];
}

uint32_t SwapUInt32(uint32_t x) { return __builtin_bswap32(x); }

uint32_t SwapBytes32(uint32_t x) { return SwapUInt32(x); }

void SwapBytes32Buffer(const uint32_t* source, uint32_t* dest, int32_t count) {
  for (int32_t i = count - 1; i >= 0; --i) dest[i] = __builtin_bswap32(source[i]);
}

}  // namespace adl
