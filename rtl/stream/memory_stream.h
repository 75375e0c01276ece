// TMemoryStream: a stream over one growable block of memory.
//
// Memory() gives direct access to the content (valid until the next size or
// capacity change). A buffer can be handed in (AdoptBuffer) and taken out
// (ReleaseBuffer) without copying. Writing past the end grows the stream;
// bytes between the old end and a write beyond it are zero.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/stream/stream.h"

namespace rtl {

class TMemoryStream : public TStream {
public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Any position is accepted; Read and Write move nothing from a negative one.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return FSize; }

  uint8_t* Memory() { return FBuffer.data(); }
  const uint8_t* Memory() const { return FBuffer.data(); }
  int64_t Capacity() const { return static_cast<int64_t>(FBuffer.size()); }
  // Never below the size.
  void SetCapacity(int64_t capacity);
  void Clear();

  // The stream takes `buffer` as its whole content; position 0.
  void AdoptBuffer(std::vector<uint8_t> buffer);
  // Hands the content out and leaves the stream empty.
  std::vector<uint8_t> ReleaseBuffer();

  // The whole content of `source` from its start / of a file.
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target);
  void LoadFromFile(std::u16string_view fileName);
  void SaveToFile(std::u16string_view fileName);

private:
  std::vector<uint8_t> FBuffer;  // its size is the capacity
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

}  // namespace rtl
