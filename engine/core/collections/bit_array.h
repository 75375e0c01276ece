// TADLBitsArray: a bit set that keeps the count of its set bits and answers
// rank and select queries (the record bitmaps of the table engine).
//
// Bit n is bit n mod 8 of byte n div 8 of a block from the engine memory
// manager. Stored form: bit count (4, signed), set-bit count (4, signed),
// then ceil(bit count / 8) bytes when the count is above 0; little-endian.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rtl/stream/stream.h"

namespace adl {

class TADLBitsArray {
public:
  TADLBitsArray() = default;
  ~TADLBitsArray();
  TADLBitsArray(const TADLBitsArray&) = delete;
  TADLBitsArray& operator=(const TADLBitsArray&) = delete;

  int32_t Size() const { return FBitCount; }
  // New bits are clear; shrinking recounts the set bits that remain.
  void SetSize(int32_t value);
  int32_t NonZeroBitCount() const { return FNonZeroBitCount; }

  bool GetBit(int32_t bitNo) const;             // 10394 at or past Size
  void SetBit(int32_t bitNo, bool value);       // 10395 at or past Size
  void SetAllBits();
  // The lowest bit equal to value; false (bitNo untouched) when none.
  bool Find(bool value, int32_t& bitNo) const;
  // The bit that is the bitPosition-th set bit, from 0 (10428, 10456).
  int32_t GetBitNoByBitPosition(int32_t bitPosition) const;
  // The 0-based rank of bitNo among the set bits (the count of set bits in
  // 0..bitNo, less one when positive) (10429).
  int32_t GetBitPositionByBitNo(int32_t bitNo) const;

  // Checks (ADL_ASSERT) that the block has ceil(Size / 8) bytes, that the
  // bits past Size in its last byte are clear, and that NonZeroBitCount
  // counts the bits set. The last holds unless a stored form with a wrong
  // set-bit count was loaded (loading takes the count as stored).
  void CheckInvariants() const;

  // The stored form, appended to `out`.
  void SaveToBytes(std::vector<uint8_t>& out) const;
  // Loads the stored form at the start of `bytes` (the set-bit count as
  // stored); returns the bytes it took. A short form raises 10401, 10426 or
  // 10402.
  std::size_t LoadFromBytes(std::span<const uint8_t> bytes);
  // The stored form in a stream: written with 10398, 10427 and 10400; read
  // with 10401, 10426 and 10402, the bit bytes checked against the bytes
  // left before anything is allocated.
  void SaveToStream(rtl::TStream& stream) const;
  void LoadFromStream(rtl::TStream& stream);

private:
  int32_t ByteCount() const { return BytesFor(FBitCount); }
  static int32_t BytesFor(int32_t bitCount) { return static_cast<int32_t>((int64_t{bitCount} + 7) / 8); }
  int32_t CountSetBits(int32_t bitCount) const;
  // Mask of the bits below Size in the last byte; 0 when Size is a multiple of 8.
  uint8_t LastByteMask() const { return static_cast<uint8_t>((1u << (FBitCount % 8)) - 1); }
  // Clears the bits past Size in the last byte.
  void ClearPadding();

  uint8_t* FBits = nullptr;
  int32_t FBitCount = 0;
  int32_t FNonZeroBitCount = 0;
};

}  // namespace adl
