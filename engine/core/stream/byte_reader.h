// TADLByteReader: reads a stored form held in memory, field by field.
//
// A read that would pass the end raises the caller's native code with the
// short-read text ("Cannot read from stream. Position = ..."), so a damaged
// or truncated form fails before anything is allocated from its sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rtl/base/little_endian.h"

namespace adl {

class TADLByteReader {
public:
  explicit TADLByteReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}

  std::size_t Position() const { return FPosition; }
  std::size_t Remaining() const { return FBytes.size() - FPosition; }

  // Raises `nativeErrorCode` unless `count` more bytes are there.
  void Require(std::size_t count, int32_t nativeErrorCode) const;
  void Read(void* dest, std::size_t count, int32_t nativeErrorCode);
  template <typename T>
  T ReadLE(int32_t nativeErrorCode) {
    Require(sizeof(T), nativeErrorCode);
    T value = rtl::GetLE<T>(FBytes.data() + FPosition);
    FPosition += sizeof(T);
    return value;
  }

private:
  std::span<const uint8_t> FBytes;
  std::size_t FPosition = 0;
};

}  // namespace adl
