// TADLObjectNameArray: a list of names packed into one memory block whose
// bytes are also its stored form (view definitions, the table list, the
// stored-function catalogue).
//
// Block: total bytes used (4, header included), number of names (4), then
// per name its byte count n (4) and n bytes of UTF-16; little-endian. An
// empty array is the block (8, 0). Bad indexes are ignored, not raised.
// The block comes from the engine memory manager. Not thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/collections/containers.h"
#include "rtl/stream/stream.h"

namespace adl {

class TADLObjectNameArray {
public:
  TADLObjectNameArray();
  ~TADLObjectNameArray();
  TADLObjectNameArray(const TADLObjectNameArray&) = delete;
  TADLObjectNameArray& operator=(const TADLObjectNameArray&) = delete;

  int32_t Count() const;
  // The packed block, TotalSize() bytes of it in use.
  const uint8_t* Buffer() const { return FBuffer; }
  int32_t TotalSize() const;
  int32_t AllocatedSize() const { return FAllocatedSize; }

  void Clear();
  void Add(std::u16string_view name);
  // Empty for an index outside 0..Count-1.
  std::u16string GetString(int32_t itemIndex) const;
  void SetString(int32_t itemIndex, std::u16string_view name);
  void Delete(int32_t itemIndex);
  // A copy of source's block and offsets; nothing for nullptr.
  void Assign(const TADLObjectNameArray* source);

  // The stored form: returns its size and, unless countSize, appends it to out.
  int32_t SaveToBytes(std::vector<uint8_t>& out, bool countSize) const;
  // Loads the stored form at the start of `bytes`; returns the bytes it
  // took. A short or inconsistent form raises 11955 or 11956.
  std::size_t LoadFromBytes(std::span<const uint8_t> bytes);
  // The stored form in a stream: returns its size and, unless countSize,
  // writes it (11954). Loading reads the total (11955), checks it against
  // the bytes left and reads the rest (11956).
  int32_t SaveToStream(rtl::TStream& stream, bool countSize) const;
  void LoadFromStream(rtl::TStream& stream);

private:
  // The allocated block.
  std::span<uint8_t> Block() const;
  // Sets the used total to `size`, growing or trimming the block first.
  void SetUsedSize(int32_t size);
  void SetCount(int32_t count);
  int32_t ByteCountAt(int32_t offset) const;
  void WriteName(int32_t offset, std::u16string_view name);

  TADLIntegerArray FItemOffsets;
  uint8_t* FBuffer = nullptr;
  int32_t FAllocatedSize = 0;
};

}  // namespace adl
