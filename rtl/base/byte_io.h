// TByteReader and TByteWriter: the one way a stored or streamed binary form
// is read and written — field by field, little-endian, in order, over a
// byte span, with a position.
//
// A field that would pass the end of the span raises before anything is
// read or written: ERangeError here; the engine's reader and writer
// (engine/core/stream/byte_io.h) raise its native error code instead.
// Both are constexpr where the fields are, so that a form's stored size
// can be checked at compile time by writing it (StoredSizeOf below).
// Neither owns its bytes; neither is thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "rtl/base/little_endian.h"

namespace rtl {

class TByteReader {
public:
  constexpr explicit TByteReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}
  constexpr virtual ~TByteReader() {}

  constexpr std::size_t Position() const { return FPosition; }
  constexpr std::size_t Size() const { return FBytes.size(); }
  constexpr std::size_t Remaining() const { return FBytes.size() - FPosition; }
  // Raises for a position past the end.
  constexpr void Seek(std::size_t position) {
    if (position > FBytes.size()) RaiseOverrun(position - FPosition);
    FPosition = position;
  }

  // Raises unless `count` more bytes follow the position.
  constexpr void Require(std::size_t count) const {
    if (count > Remaining()) RaiseOverrun(count);
  }
  constexpr void Skip(std::size_t count) {
    Require(count);
    FPosition += count;
  }

  template <LittleEndianField T>
  constexpr T Read() {
    Require(sizeof(T));
    T value = detail::LoadBytes<T>(FBytes.data() + FPosition);
    FPosition += sizeof(T);
    return value;
  }
  // The 10-byte extended form.
  long double ReadExtended();
  // The next `count` bytes, in place.
  constexpr std::span<const uint8_t> ReadSpan(std::size_t count) {
    Require(count);
    std::span<const uint8_t> bytes = FBytes.subspan(FPosition, count);
    FPosition += count;
    return bytes;
  }
  void ReadBytes(std::span<uint8_t> dest);
  // `units` UTF-16 code units.
  std::u16string ReadUTF16(std::size_t units);

protected:
  // Called with the bytes asked for when they are not there; raises.
  [[noreturn]] virtual void RaiseOverrun(std::size_t count) const;

private:
  std::span<const uint8_t> FBytes;
  std::size_t FPosition = 0;
};

class TByteWriter {
public:
  constexpr explicit TByteWriter(std::span<uint8_t> bytes) : FBytes(bytes) {}
  constexpr virtual ~TByteWriter() {}

  constexpr std::size_t Position() const { return FPosition; }
  constexpr std::size_t Size() const { return FBytes.size(); }
  constexpr std::size_t Remaining() const { return FBytes.size() - FPosition; }
  // Raises for a position past the end.
  constexpr void Seek(std::size_t position) {
    if (position > FBytes.size()) RaiseOverrun(position - FPosition);
    FPosition = position;
  }

  constexpr void Require(std::size_t count) const {
    if (count > Remaining()) RaiseOverrun(count);
  }
  // Passes `count` bytes, leaving them as they are.
  constexpr void Skip(std::size_t count) {
    Require(count);
    FPosition += count;
  }

  template <LittleEndianField T>
  constexpr void Write(T value) {
    Require(sizeof(T));
    detail::StoreBytes<T>(FBytes.data() + FPosition, value);
    FPosition += sizeof(T);
  }
  void WriteExtended(long double value);
  constexpr void WriteBytes(std::span<const uint8_t> bytes) {
    Require(bytes.size());
    for (uint8_t b : bytes) FBytes[FPosition++] = b;
  }
  constexpr void Fill(std::size_t count, uint8_t value) {
    Require(count);
    for (std::size_t i = 0; i < count; ++i) FBytes[FPosition++] = value;
  }
  void WriteUTF16(std::u16string_view text);

protected:
  [[noreturn]] virtual void RaiseOverrun(std::size_t count) const;

private:
  std::span<uint8_t> FBytes;
  std::size_t FPosition = 0;
};

// The bytes a form's writer puts down, counted at compile time: with
// `write` a constexpr call that writes the form, static_assert the result
// against the form's documented size. `Capacity` bounds the count.
template <std::size_t Capacity, typename Write>
constexpr std::size_t StoredSizeOf(Write write) {
  std::array<uint8_t, Capacity> bytes{};
  TByteWriter writer(bytes);
  write(writer);
  return writer.Position();
}

}  // namespace rtl
