#include "rtl/stream/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "rtl/file/file_handle.h"
#include "rtl/stream/file_stream.h"

namespace rtl {
namespace {

// Capacity grows in steps of 8 KB so that a run of small writes does not
// reallocate each time.
constexpr int64_t kCapacityStep = 8192;

}  // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (FPosition < 0 || count <= 0 || FPosition >= FSize) return 0;
  int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FBuffer.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  int64_t end = FPosition + count;
  if (end > FSize) {
    if (end > Capacity()) SetCapacity((end + kCapacityStep - 1) / kCapacityStep * kCapacityStep);
    // A gap before a write beyond the end may hold bytes from before a shrink.
    std::fill(FBuffer.begin() + FSize, FBuffer.begin() + std::max(FSize, FPosition), 0);
    FSize = end;
  }
  std::memcpy(FBuffer.data() + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning:
      FPosition = offset;
      break;
    case soCurrent:
      FPosition += offset;
      break;
    case soEnd:
      FPosition = FSize + offset;
      break;
  }
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  newSize = std::max<int64_t>(newSize, 0);
  if (newSize > Capacity()) SetCapacity(newSize);
  // Bytes that come back into use after a shrink read as zeros.
  if (newSize > FSize) std::fill(FBuffer.begin() + FSize, FBuffer.begin() + newSize, 0);
  FSize = newSize;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::SetCapacity(int64_t capacity) {
  FBuffer.resize(static_cast<std::size_t>(std::max(capacity, FSize)));
}

void TMemoryStream::Clear() {
  FBuffer = {};
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::AdoptBuffer(std::vector<uint8_t> buffer) {
  FBuffer = std::move(buffer);
  FSize = static_cast<int64_t>(FBuffer.size());
  FPosition = 0;
}

std::vector<uint8_t> TMemoryStream::ReleaseBuffer() {
  FBuffer.resize(static_cast<std::size_t>(FSize));
  std::vector<uint8_t> result = std::move(FBuffer);
  Clear();
  return result;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  SetSize(size);
  source.ReadBuffer(FBuffer.data(), size);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& target) { target.WriteBuffer(FBuffer.data(), FSize); }

void TMemoryStream::LoadFromFile(std::u16string_view fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(std::u16string_view fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

}  // namespace rtl
