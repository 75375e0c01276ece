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
#include <type_traits>

#include "rtl/base/little_endian.h"

namespace rtl {

// What the reader and writer share: the span, the position and the checks.
// Byte is const uint8_t for the reader, uint8_t for the writer.
template <typename Byte>
class TByteSpanCursor {
public:
  using TBytes = std::span<Byte>;

  constexpr explicit TByteSpanCursor(std::span<Byte> bytes) : FBytes(bytes) {}
  constexpr virtual ~TByteSpanCursor() {}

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
  // Passes `count` bytes, leaving them as they are.
  constexpr void Skip(std::size_t count) { Take(count); }

protected:
  // The next `count` bytes, in place; the position moves past them.
  constexpr std::span<Byte> Take(std::size_t count) {
    Require(count);
    std::span<Byte> bytes = FBytes.subspan(FPosition, count);
    FPosition += count;
    return bytes;
  }
  // Called with the bytes asked for when they are not there; raises.
  [[noreturn]] virtual void RaiseOverrun(std::size_t count) const;

private:
  std::span<Byte> FBytes;
  std::size_t FPosition = 0;
};

extern template class TByteSpanCursor<const uint8_t>;
extern template class TByteSpanCursor<uint8_t>;

class TByteReader : public TByteSpanCursor<const uint8_t> {
public:
  using TByteSpanCursor::TByteSpanCursor;
  // Spelled out: GCC needs the destructor defined for the constexpr use.
  constexpr ~TByteReader() override {}

  // Outside constant evaluation a field is one load (GetLE), not a byte
  // loop the compiler does not always merge: every stored form is read here.
  template <LittleEndianField T>
  constexpr T Read() {
    const uint8_t* bytes = Take(sizeof(T)).data();
    if (std::is_constant_evaluated()) return detail::LoadBytes<T>(bytes);
    return GetLE<T>(bytes);
  }
  // The 10-byte extended form.
  long double ReadExtended();
  // The next `count` bytes, in place.
  constexpr std::span<const uint8_t> ReadSpan(std::size_t count) { return Take(count); }
  void ReadBytes(std::span<uint8_t> dest);
  // `units` UTF-16 code units.
  std::u16string ReadUTF16(std::size_t units);
};

class TByteWriter : public TByteSpanCursor<uint8_t> {
public:
  using TByteSpanCursor::TByteSpanCursor;
  // Spelled out: GCC needs the destructor defined for the constexpr use.
  constexpr ~TByteWriter() override {}

  // One store outside constant evaluation, as Read.
  template <LittleEndianField T>
  constexpr void Write(T value) {
    uint8_t* bytes = Take(sizeof(T)).data();
    if (std::is_constant_evaluated())
      detail::StoreBytes<T>(bytes, value);
    else
      PutLE<T>(bytes, value);
  }
  void WriteExtended(long double value);
  constexpr void WriteBytes(std::span<const uint8_t> bytes) {
    std::span<uint8_t> to = Take(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) to[i] = bytes[i];
  }
  constexpr void Fill(std::size_t count, uint8_t value) {
    for (uint8_t& b : Take(count)) b = value;
  }
  void WriteUTF16(std::u16string_view text);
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
