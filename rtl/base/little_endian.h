// Little-endian binary forms: every stored or streamed record is read and
// written field by field through these, never by copying a struct.
//
// GetLE/PutLE read and write integers of 8 to 64 bits, float and double at a
// raw address whose bounds the caller has already checked (page and record
// buffers). ReadLE/WriteLE do the same at a byte offset into a span and raise
// ERangeError when the field reaches past its end. The 10-byte extended form is the x87 80-bit layout
// (64-bit significand with explicit integer bit, 15-bit biased exponent, sign)
// and is exact for zeros, denormals, normal values, infinities and NaN.
// Pure routines; thread-safe.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "rtl/base/exceptions.h"

namespace rtl {

constexpr std::size_t kExtendedSize = 10;

template <typename T>
concept LittleEndianField = (std::integral<T> && !std::same_as<T, bool>) ||
                            std::same_as<T, float> || std::same_as<T, double>;

namespace detail {
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 1, uint8_t,
               std::conditional_t<sizeof(T) == 2, uint16_t,
               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

inline void CheckField(std::size_t bufferSize, std::size_t offset, std::size_t size) {
  if (offset > bufferSize || bufferSize - offset < size) RaiseRangeError();
}

// On byte pointers, so that the reader and writer stay constexpr.
template <LittleEndianField T>
constexpr T LoadBytes(const uint8_t* b) {
  using Bits = BitsOf<T>;
  Bits bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(Bits{b[i]} << (8 * i));
  return std::bit_cast<T>(bits);
}

template <LittleEndianField T>
constexpr void StoreBytes(uint8_t* b, T value) {
  using Bits = BitsOf<T>;
  Bits bits = std::bit_cast<Bits>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
}
}  // namespace detail

template <LittleEndianField T>
T GetLE(const void* p) {
  return detail::LoadBytes<T>(static_cast<const uint8_t*>(p));
}

template <LittleEndianField T>
void PutLE(void* p, T value) {
  detail::StoreBytes<T>(static_cast<uint8_t*>(p), value);
}

template <LittleEndianField T>
T ReadLE(std::span<const uint8_t> buffer, std::size_t offset) {
  detail::CheckField(buffer.size(), offset, sizeof(T));
  return GetLE<T>(buffer.data() + offset);
}

template <LittleEndianField T>
void WriteLE(std::span<uint8_t> buffer, std::size_t offset, T value) {
  detail::CheckField(buffer.size(), offset, sizeof(T));
  PutLE<T>(buffer.data() + offset, value);
}

// The 10-byte extended form at `offset`.
long double ReadExtended(std::span<const uint8_t> buffer, std::size_t offset);
void WriteExtended(std::span<uint8_t> buffer, std::size_t offset, long double value);

}  // namespace rtl
