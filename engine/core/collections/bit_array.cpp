#include "engine/core/collections/bit_array.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

void FreeBlock(uint8_t*& bits) {
  void* block = bits;
  bits = nullptr;
  if (block != nullptr) EngineMemoryManager->FreeAndNilMem(block);
}

// The set bits among the first bitCount bits of bytes.
int32_t CountSetBitsIn(std::span<const uint8_t> bytes, int32_t bitCount) {
  int32_t n = 0;
  for (int32_t i = 0; i < bitCount / 8; ++i) n += std::popcount(bytes[static_cast<std::size_t>(i)]);
  if (bitCount % 8 != 0)
    n += std::popcount(static_cast<uint8_t>(bytes[static_cast<std::size_t>(bitCount / 8)] & ((1u << (bitCount % 8)) - 1)));
  return n;
}

}  // namespace

TADLBitsArray::~TADLBitsArray() {
  try {
    FreeBlock(FBits);
  } catch (const rtl::Exception&) {
    // An overrun found while freeing has no one left to report to.
  }
}

void TADLBitsArray::SetSize(int32_t value) {
  if (value == 0) {
    FBitCount = 0;
    FNonZeroBitCount = 0;
    FreeBlock(FBits);
    return;
  }
  int32_t oldCount = FBitCount;
  int32_t byteCount = BytesFor(value);
  if (FBits == nullptr) {
    FBits = static_cast<uint8_t*>(EngineMemoryManager->AllocMem(byteCount));
  } else if (byteCount != ByteCount()) {
    void* block = FBits;
    EngineMemoryManager->ReallocMemAndClearTail(block, byteCount);
    FBits = static_cast<uint8_t*>(block);
  }
  // Growing turns the old last byte's padding into real bits, which must
  // start clear; shrinking makes padding of the bits cut off.
  ADL_ASSERT(value <= oldCount || oldCount % 8 == 0 || (FBits[oldCount / 8] & ~LastByteMask()) == 0);
  FBitCount = value;
  if (value < oldCount) {
    ClearPadding();
    FNonZeroBitCount = CountSetBits(value);
  }
}

void TADLBitsArray::ClearPadding() {
  if (FBitCount % 8 != 0) FBits[FBitCount / 8] &= LastByteMask();
}

int32_t TADLBitsArray::CountSetBits(int32_t bitCount) const {
  return CountSetBitsIn({FBits, static_cast<std::size_t>(BytesFor(bitCount))}, bitCount);
}

bool TADLBitsArray::GetBit(int32_t bitNo) const {
  if (bitNo < 0 || bitNo >= FBitCount) throw EADLException(10394, msg::SInvalidBitNo, {bitNo, FBitCount});
  return (FBits[bitNo / 8] >> (bitNo % 8) & 1) != 0;
}

void TADLBitsArray::SetBit(int32_t bitNo, bool value) {
  if (bitNo < 0 || bitNo >= FBitCount) throw EADLException(10395, msg::SInvalidBitNo, {bitNo, FBitCount});
  uint8_t mask = static_cast<uint8_t>(1u << (bitNo % 8));
  bool old = (FBits[bitNo / 8] & mask) != 0;
  if (old == value) return;
  if (value) {
    FBits[bitNo / 8] |= mask;
    ++FNonZeroBitCount;
  } else {
    FBits[bitNo / 8] &= static_cast<uint8_t>(~mask);
    --FNonZeroBitCount;
  }
}

void TADLBitsArray::SetAllBits() {
  if (FBits == nullptr) return;
  std::memset(FBits, 255, static_cast<std::size_t>(ByteCount()));
  ClearPadding();
  FNonZeroBitCount = FBitCount;
}

bool TADLBitsArray::Find(bool value, int32_t& bitNo) const {
  const uint8_t skip = value ? 0 : 255;
  for (int32_t i = 0; i < ByteCount(); ++i) {
    if (FBits[i] == skip) continue;
    for (int32_t bit = i * 8; bit < FBitCount && bit < i * 8 + 8; ++bit) {
      if (((FBits[i] >> (bit % 8) & 1) != 0) == value) {
        bitNo = bit;
        return true;
      }
    }
  }
  return false;
}

int32_t TADLBitsArray::GetBitNoByBitPosition(int32_t bitPosition) const {
  if (bitPosition < 0 || bitPosition >= FNonZeroBitCount)
    throw EADLException(10428, msg::SInvalidBitNo, {bitPosition, FNonZeroBitCount});
  if (FNonZeroBitCount == FBitCount) return bitPosition;
  int32_t total = 0;
  int32_t i = 0;
  while (i < ByteCount() && total + std::popcount(FBits[i]) <= bitPosition) total += std::popcount(FBits[i++]);
  if (i < ByteCount()) {
    for (int32_t bit = 0; bit < 8; ++bit) {
      if ((FBits[i] >> bit & 1) == 0) continue;
      if (total++ == bitPosition && i * 8 + bit < FBitCount) return i * 8 + bit;
    }
  }
  // Only a set-bit count out of step with the bits leads here; loading
  // refuses such a count, so this guards against a fault in this class.
  throw EADLException(10456, msg::SInvalidBitNo, {i * 8, FBitCount});
}

int32_t TADLBitsArray::GetBitPositionByBitNo(int32_t bitNo) const {
  if (bitNo < 0 || bitNo >= FBitCount) throw EADLException(10429, msg::SInvalidBitNo, {bitNo, FBitCount});
  if (FNonZeroBitCount == FBitCount) return bitNo;
  int32_t n = CountSetBits(bitNo + 1);
  return n > 0 ? n - 1 : 0;
}

void TADLBitsArray::SaveToBytes(std::vector<uint8_t>& out) const {
  std::size_t at = out.size();
  const auto byteCount = static_cast<std::size_t>(ByteCount());
  out.resize(at + 8 + byteCount);
  TADLByteWriter writer(std::span<uint8_t>(out).subspan(at), 10398);
  writer.Write<int32_t>(FBitCount);
  writer.Write<int32_t>(FNonZeroBitCount);
  if (FBitCount > 0) writer.WriteBytes({FBits, byteCount});
}

std::size_t TADLBitsArray::LoadFromBytes(std::span<const uint8_t> bytes) {
  TADLByteReader reader(bytes, 10401);
  int32_t bitCount = reader.Read<int32_t>();
  reader.SetNativeErrorCode(10426);
  int32_t nonZeroBitCount = reader.Read<int32_t>();
  reader.SetNativeErrorCode(10402);
  const std::size_t byteCount = bitCount > 0 ? static_cast<std::size_t>(BytesFor(bitCount)) : 0;
  reader.Require(byteCount);
  // The stored count drives record numbering and is decremented by SetBit:
  // one out of step with the bits would later overflow or misnumber, so the
  // form is refused before anything changes.
  const int32_t counted = CountSetBitsIn(bytes.subspan(reader.Position(), byteCount), std::max(bitCount, 0));
  if (nonZeroBitCount != counted) throw EADLException(10426, msg::SInvalidSetBitCount, {nonZeroBitCount, counted});
  SetSize(0);
  if (bitCount > 0) {
    SetSize(bitCount);
    reader.ReadBytes({FBits, byteCount});
    ClearPadding();
  }
  FNonZeroBitCount = nonZeroBitCount;
  return reader.Position();
}

void TADLBitsArray::SaveToStream(rtl::TStream& stream) const {
  std::vector<uint8_t> form;
  SaveToBytes(form);
  StreamWriteBuffer(form.data(), 4, stream, 10398);
  StreamWriteBuffer(form.data() + 4, 4, stream, 10427);
  StreamWriteBuffer(form.data() + 8, static_cast<int64_t>(form.size()) - 8, stream, 10400);
}

void TADLBitsArray::LoadFromStream(rtl::TStream& stream) {
  std::vector<uint8_t> form(8);
  StreamReadBuffer(form.data(), 4, stream, 10401);
  StreamReadBuffer(form.data() + 4, 4, stream, 10426);
  int32_t bitCount = rtl::ReadLE<int32_t>(form, 0);
  if (bitCount > 0) {
    int32_t byteCount = BytesFor(bitCount);
    StreamRequireBytes(stream, byteCount, 10402);
    form.resize(form.size() + static_cast<std::size_t>(byteCount));
    StreamReadBuffer(form.data() + 8, byteCount, stream, 10402);
  }
  LoadFromBytes(form);
}

void TADLBitsArray::CheckInvariants() const {
  ADL_ASSERT(FBitCount >= 0);
  ADL_ASSERT((FBits == nullptr) == (FBitCount == 0));
  if (FBits == nullptr) {
    ADL_ASSERT(FNonZeroBitCount == 0);
    return;
  }
  ADL_ASSERT(EngineMemoryManager->GetMemoryBufferSize(FBits) == ByteCount());
  ADL_ASSERT(FBitCount % 8 == 0 || (FBits[FBitCount / 8] & ~LastByteMask()) == 0);
  ADL_ASSERT(FNonZeroBitCount == CountSetBits(FBitCount));
}

}  // namespace adl
