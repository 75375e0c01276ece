/*
 * Converts between long double and the 10-byte extended form: eight bytes of significand, then two
 * of sign and exponent. Values are taken apart and rebuilt with frexp and ldexp, while ReadLE and
 * WriteLE settle the byte order.
 */
#include "rtl/base/little_endian.h"

#include <cmath>
#include <limits>

namespace rtl {
namespace {

// The codec below builds the 80-bit fields arithmetically, so it needs a
// long double with the full 64-bit significand of the stored form.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit format");

constexpr int kExponentBias = 16383;
constexpr int kMaxExponentField = 0x7FFF;
constexpr int kSignificandBits = 64;
// The scale of a significand whose exponent field is 0 (denormals).
constexpr int kDenormalScale = 1 - kExponentBias - (kSignificandBits - 1);
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;

}  // namespace

long double ReadExtended(std::span<const uint8_t> buffer, std::size_t offset) {
  detail::CheckField(buffer.size(), offset, kExtendedSize);
  uint64_t significand = ReadLE<uint64_t>(buffer, offset);
  uint16_t signAndExponent = ReadLE<uint16_t>(buffer, offset + 8);
  bool negative = (signAndExponent & 0x8000) != 0;
  int exponent = signAndExponent & kMaxExponentField;

  long double magnitude;
  if (exponent == kMaxExponentField) {
    // The integer bit is masked out, so the lower 63 bits alone tell infinity from NaN.
    magnitude = (significand & ~kIntegerBit) == 0 ? std::numeric_limits<long double>::infinity()
                                                   : std::numeric_limits<long double>::quiet_NaN();
  } else {
    // Exponent field 0 is a denormal, scaled like the smallest normal.
    int scale = exponent == 0 ? kDenormalScale : exponent - kExponentBias - (kSignificandBits - 1);
    // 1.0 is stored as significand 2^63 with exponent field 16383: the scale is -63, and 2^63 *
    // 2^-63 gives 1.
    magnitude = std::ldexp(static_cast<long double>(significand), scale);
  }
  return negative ? -magnitude : magnitude;
}

void WriteExtended(std::span<uint8_t> buffer, std::size_t offset, long double value) {
  // Checked for all ten bytes up front, so a short buffer raises before the first eight are
  // written.
  detail::CheckField(buffer.size(), offset, kExtendedSize);
  // signbit also sees the sign of negative zero, which a comparison with 0 would lose.
  uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  uint64_t significand = 0;
  int exponent = 0;
  if (std::isnan(value)) {
    exponent = kMaxExponentField;
    significand = kIntegerBit | kQuietBit;
  } else if (std::isinf(value)) {
    exponent = kMaxExponentField;
    significand = kIntegerBit;
  } else if (value != 0) {
    int binaryExponent;
    long double fraction = std::frexp(std::fabs(value), &binaryExponent);  // [0.5, 1)
    // The stored form counts from [1, 2), frexp from [0.5, 1), hence the -1. For 1.0 the fraction
    // is 0.5 and binaryExponent 1, giving field 16383 and significand 2^63.
    exponent = binaryExponent - 1 + kExponentBias;
    if (exponent > 0) {
      significand = static_cast<uint64_t>(std::ldexp(fraction, kSignificandBits));
    } else {
      exponent = 0;
      // Denormals share one fixed scale, so the smallest, 2^-16445, becomes significand 1.
      significand = static_cast<uint64_t>(std::ldexp(std::fabs(value), -kDenormalScale));
    }
  }
  WriteLE<uint64_t>(buffer, offset, significand);
  WriteLE<uint16_t>(buffer, offset + 8, static_cast<uint16_t>(sign | exponent));
}

}  // namespace rtl
