// The carry-less range coder under the PPM model.
//
// 32-bit low and range; a byte of low goes out while the top bytes of low and
// low + range agree, or, when they do not but the range has fallen below
// 2^15, after the range is cut back to the next 2^15 boundary of low. Four
// bytes of low, most significant first, end the stream.
//
// The encoder and the decoder narrow the interval with the same arithmetic,
// so the model drives both through one interface: Start (or StartShift)
// divides the range by the total of the coming distribution, Selects says
// whether a candidate interval is the one being coded, Narrow takes it. The
// encoder selects by symbol, the decoder by the count it read.
//
// Both throw ppm::Fault instead of writing past the output or dividing the
// range down to nothing; the codec turns that into a failed call. Each codec
// call owns its coder; nothing here is shared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/compress/ppm/fault.h"

namespace adl::ppm {

// The interval both sides keep: narrowing and the byte-wise normalisation,
// whose shifted-out byte the encoder writes and the decoder reads.
class RangeInterval {
public:
  void Narrow(uint32_t low, uint32_t size) {
    if (size == 0) throw Fault{};  // an empty interval would never normalise
    FLow += FRange * low;
    FRange *= size;
  }

protected:
  template <class ShiftByte>
  void Normalize(ShiftByte shiftByte) {
    for (;;) {
      if ((FLow ^ (FLow + FRange)) >= Top) {
        if (FRange >= Bottom) return;
        FRange = (0u - FLow) & (Bottom - 1);
      }
      shiftByte();
      FLow <<= 8;
      FRange <<= 8;
    }
  }
  void Divide(uint32_t total) {
    if (total == 0 || total > FRange) throw Fault{};
    FRange /= total;
  }

  static constexpr uint32_t Top = 1u << 24;
  static constexpr uint32_t Bottom = 1u << 15;
  uint32_t FLow = 0;
  uint32_t FRange = 0xFFFFFFFFu;
};

class RangeEncoder : public RangeInterval {
public:
  RangeEncoder(uint8_t* out, std::size_t capacity) : FOut(out), FCapacity(capacity) {}

  // The symbol the next coding steps look for; -1 (end of data) matches none.
  void SetSymbol(int symbol) { FSymbol = symbol; }

  void Start(uint32_t total) {
    Normalize([this] { Put(static_cast<uint8_t>(FLow >> 24)); });
    Divide(total);
  }
  void StartShift(unsigned totalBits) {
    Normalize([this] { Put(static_cast<uint8_t>(FLow >> 24)); });
    FRange >>= totalBits;
  }
  bool Selects(int symbol, uint32_t /*low*/, uint32_t /*high*/) const { return symbol == FSymbol; }

  // Writes the four closing bytes of low.
  void Flush() {
    for (int i = 0; i < 4; ++i) {
      Put(static_cast<uint8_t>(FLow >> 24));
      FLow <<= 8;
    }
  }
  std::size_t Length() const { return FLength; }

private:
  void Put(uint8_t b) {
    if (FLength == FCapacity) throw Fault{};
    FOut[FLength++] = b;
  }

  uint8_t* FOut;
  std::size_t FCapacity;
  std::size_t FLength = 0;
  int FSymbol = -1;
};

class RangeDecoder : public RangeInterval {
public:
  // Reads the first four bytes of `in` into the code register.
  RangeDecoder(const uint8_t* in, std::size_t size) : FIn(in), FSize(size) {
    for (int i = 0; i < 4; ++i) FCode = (FCode << 8) | Next();
  }

  void Start(uint32_t total) {
    Normalize([this] { FCode = (FCode << 8) | Next(); });
    Divide(total);
    FCount = (FCode - FLow) / FRange;
  }
  void StartShift(unsigned totalBits) {
    Normalize([this] { FCode = (FCode << 8) | Next(); });
    FRange >>= totalBits;
    FCount = (FCode - FLow) / FRange;
  }
  // Candidates are offered in increasing order, so the first whose interval
  // ends above the count holds it.
  bool Selects(int /*symbol*/, uint32_t /*low*/, uint32_t high) const { return FCount < high; }

private:
  // A read past the end gives -1, as a stream read would: every bit set.
  uint32_t Next() { return FPos < FSize ? FIn[FPos++] : 0xFFFFFFFFu; }

  const uint8_t* FIn;
  std::size_t FSize;
  std::size_t FPos = 0;
  uint32_t FCode = 0;
  uint32_t FCount = 0;
};

}  // namespace adl::ppm
