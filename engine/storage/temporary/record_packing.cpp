#include "engine/storage/temporary/record_packing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rtl/base/assert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace adl {
namespace {

constexpr int64_t MaskBytes = 64;

// The bits of a mask of n bytes.
uint64_t BytesOfMask(int64_t n) { return n == MaskBytes ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Bit i set when byte i of the n bytes at p (1 ≤ n ≤ 64) is zero.
uint64_t ZeroByteMask(const uint8_t* p, int64_t n) {
  uint64_t mask = 0;
  int64_t i = 0;
#if defined(__SSE2__)
  auto zerosOf16 = [p](int64_t at) -> uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  };
  if (n == MaskBytes) return zerosOf16(0) | zerosOf16(16) << 16 | zerosOf16(32) << 32 | zerosOf16(48) << 48;
  for (; n - i >= 16; i += 16) mask |= zerosOf16(i) << i;
#endif
  for (; i < n; ++i) mask |= static_cast<uint64_t>(p[i] == 0) << i;
  return mask;
}

// Whether the 64 bytes at p are all zero: the long zero stretches of a
// record are passed without building their masks.
bool AllZeroBlock(const uint8_t* p) {
#if defined(__SSE2__)
  auto load = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)); };
  const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_or_si128(load(2), load(3)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
  uint64_t any = 0;
  for (int i = 0; i < MaskBytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    any |= word;
  }
  return any == 0;
#endif
}

// The first byte from `from` on that is not zero, `end` when none is.
const uint8_t* SkipZeroBytes(const uint8_t* from, const uint8_t* end) {
  while (end - from >= MaskBytes && AllZeroBlock(from)) from += MaskBytes;
  for (const uint8_t* at = from; at < end; at += MaskBytes) {
    const int64_t n = std::min(MaskBytes, end - at);
    const uint64_t nonZero = ~ZeroByteMask(at, n) & BytesOfMask(n);
    if (nonZero != 0) return at + std::countr_zero(nonZero);
  }
  return end;
}

// The first zero run of MinPackedZeroRun or more bytes from `from` on, or
// one that reaches the end; `end` when there is none.
const uint8_t* NextPackedZeroRun(const uint8_t* from, const uint8_t* end) {
  static_assert(MinPackedZeroRun == 4, "the run test below looks four bytes ahead");
  int64_t run = 0;  // zero bytes just before `at`
  for (const uint8_t* at = from; at < end; at += MaskBytes) {
    const int64_t n = std::min(MaskBytes, end - at);
    const uint64_t zeros = ZeroByteMask(at, n);
    const uint64_t nonZero = ~zeros & BytesOfMask(n);
    // A run that began before this block, or starts it, comes first.
    if (nonZero == 0 || run + std::countr_zero(nonZero) >= MinPackedZeroRun) return at - run;
    const uint64_t runStarts = zeros & (zeros >> 1) & (zeros >> 2) & (zeros >> 3);
    if (runStarts != 0) return at + std::countr_zero(runStarts);
    // The zeros after the block's last non-zero byte.
    run = n - 1 - (63 - std::countl_zero(nonZero));
  }
  return end - run;
}

uint8_t* PutPackedLength(uint8_t* to, uint64_t value) {
  while (value >= 0x80) {
    *to++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *to++ = static_cast<uint8_t>(value);
  return to;
}

const uint8_t* GetPackedLength(const uint8_t* from, int64_t& value) {
  uint64_t result = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = *from++;
    result |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  value = static_cast<int64_t>(result);
  return from;
}

}  // namespace

int64_t PackRecordBytes(const uint8_t* record, int64_t size, uint8_t* packed) {
  const uint8_t* at = record;
  const uint8_t* const end = record + size;
  uint8_t* out = packed;
  uint8_t* const outEnd = packed + size;
  // Two lengths of at most 10 bytes each.
  constexpr int64_t PairRoom = 20;
  while (at < end) {
    const uint8_t* literal = SkipZeroBytes(at, end);
    const uint8_t* literalEnd = NextPackedZeroRun(literal, end);
    if (outEnd - out <= PairRoom + (literalEnd - literal)) return 0;
    out = PutPackedLength(out, static_cast<uint64_t>(literal - at));
    out = PutPackedLength(out, static_cast<uint64_t>(literalEnd - literal));
    std::memcpy(out, literal, static_cast<std::size_t>(literalEnd - literal));
    out += literalEnd - literal;
    at = literalEnd;
  }
  return out - packed;
}

void UnpackRecordBytes(const uint8_t* packed, uint8_t* record, int64_t size) {
  uint8_t* at = record;
  uint8_t* const end = record + size;
  while (at < end) {
    int64_t zeros = 0;
    int64_t literal = 0;
    packed = GetPackedLength(GetPackedLength(packed, zeros), literal);
    ADL_ASSERT(zeros >= 0 && literal >= 0 && zeros + literal <= end - at);
    std::memset(at, 0, static_cast<std::size_t>(zeros));
    at += zeros;
    std::memcpy(at, packed, static_cast<std::size_t>(literal));
    at += literal;
    packed += literal;
  }
}

}  // namespace adl
