/*
 * Keeps length-prefixed UTF-16 names back to back in one block, with a side list of their offsets
 * so that an index reaches its name without a walk over the earlier ones. The used total and the
 * count live in the block's own header, so saving is a plain copy, while loading walks the names
 * to rebuild the offsets. Edits shift the bytes behind the changed name and correct the later
 * offsets by the same amount. An edit may resize and so move the block, so pointers into it must
 * not be kept across one.
 */
#include "engine/core/collections/name_array.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

constexpr int32_t NameArrayHeaderSize = 8;
constexpr int32_t CountOffset = 4;
constexpr int32_t ByteCountSize = 4;

// How much the block grows at least, by the size it must reach.
int32_t NameArrayGrowthStep(int32_t size) {
  if (size < 128) return 128;
  if (size < 512) return 256;
  if (size < 1024) return 512;
  if (size < 5120) return 1024;
  if (size < 51200) return 5120;
  if (size <= 102400) return 10240;
  return 102400;
}

// The block may move, so the manager's pointer is stored back and a copy taken earlier is stale.
void ResizeBlock(uint8_t*& buffer, int32_t size) {
  void* block = buffer;
  if (block == nullptr) {
    block = EngineMemoryManager->GetMem(size);
  } else {
    EngineMemoryManager->ReallocMem(block, size, false);
  }
  buffer = static_cast<uint8_t*>(block);
}

// The offsets of a block's names, checked against the block's size: a
// stored form is not trusted to stay inside itself.
std::vector<int32_t> NameOffsets(std::span<const uint8_t> block) {
  TADLByteReader reader(block, 11956);
  reader.Seek(CountOffset);
  int32_t count = reader.Read<int32_t>();
  // A negative count asks for more than any block holds.
  if (count < 0) reader.Require(SIZE_MAX);
  // Nothing is reserved from count, which is unchecked input: an excessive count runs out of block
  // in Read first. Names "AB" and "C" give offsets 8 and 16.
  std::vector<int32_t> offsets;
  for (int32_t i = 0; i < count; ++i) {
    offsets.push_back(static_cast<int32_t>(reader.Position()));
    int32_t byteCount = reader.Read<int32_t>();
    // A negative length becomes SIZE_MAX, which no block can satisfy, so the walk fails instead of
    // going astray.
    reader.Skip(byteCount < 0 ? SIZE_MAX : static_cast<std::size_t>(byteCount));
  }
  return offsets;
}

}  // namespace

// Clear allocates the 8-byte header, which Count and TotalSize read without a null check.
TADLObjectNameArray::TADLObjectNameArray() : FItemOffsets(0, 10, 100) { Clear(); }

TADLObjectNameArray::~TADLObjectNameArray() {
  try {
    void* block = FBuffer;
    EngineMemoryManager->FreeAndNilMem(block);
  } catch (const rtl::Exception&) {
    // An overrun found while freeing has no one left to report to.
  }
}

std::span<uint8_t> TADLObjectNameArray::Block() const {
  return {FBuffer, static_cast<std::size_t>(FAllocatedSize)};
}

int32_t TADLObjectNameArray::Count() const { return rtl::ReadLE<int32_t>(Block(), CountOffset); }

int32_t TADLObjectNameArray::TotalSize() const { return rtl::ReadLE<int32_t>(Block(), 0); }

void TADLObjectNameArray::SetCount(int32_t count) { rtl::WriteLE<int32_t>(Block(), CountOffset, count); }

int32_t TADLObjectNameArray::ByteCountAt(int32_t offset) const {
  return rtl::ReadLE<int32_t>(Block(), static_cast<std::size_t>(offset));
}

void TADLObjectNameArray::Clear() {
  if (FBuffer == nullptr || FAllocatedSize != NameArrayHeaderSize) ResizeBlock(FBuffer, NameArrayHeaderSize);
  // Set before the header is written, since Block() takes its length from this field.
  FAllocatedSize = NameArrayHeaderSize;
  rtl::WriteLE<int32_t>(Block(), 0, NameArrayHeaderSize);
  SetCount(0);
  FItemOffsets.SetSize(0);
}

void TADLObjectNameArray::SetUsedSize(int32_t size) {
  if (size > FAllocatedSize) {
    // Grows by the step or by the shortfall, whichever is larger: from 8 bytes to reach 16 gives 8
    // + 128 = 136, from 136 to reach 1000 gives exactly 1000.
    int32_t grown = FAllocatedSize + std::max(NameArrayGrowthStep(size), size - FAllocatedSize);
    ResizeBlock(FBuffer, grown);
    FAllocatedSize = grown;
  } else if (size < TotalSize() && FAllocatedSize / 10 < FAllocatedSize - size) {
    // Trims only when more than a tenth of the block would lie spare: with 136 allocated, a total
    // of 120 frees 16 > 13 and trims, 125 frees 11 and does not. Bytes past size are lost, so
    // names must have been moved down already.
    ResizeBlock(FBuffer, size);
    FAllocatedSize = size;
  }
  // Written last, because the trim test above still needs the old total.
  rtl::WriteLE<int32_t>(Block(), 0, size);
}

void TADLObjectNameArray::WriteName(int32_t offset, std::u16string_view name) {
  rtl::TByteWriter writer(Block());
  writer.Seek(static_cast<std::size_t>(offset));
  writer.Write<int32_t>(static_cast<int32_t>(name.size() * 2));
  writer.WriteUTF16(name);
}

void TADLObjectNameArray::Add(std::u16string_view name) {
  // The old total is where the new name starts. Room is made before writing, as SetUsedSize may
  // move the block; "AB" in an empty array goes to offset 8 and raises the total to 16.
  int32_t offset = TotalSize();
  SetUsedSize(offset + ByteCountSize + static_cast<int32_t>(name.size() * 2));
  WriteName(offset, name);
  SetCount(Count() + 1);
  FItemOffsets.Append(offset);
}

std::u16string TADLObjectNameArray::GetString(int32_t itemIndex) const {
  if (itemIndex < 0 || itemIndex >= Count()) return {};
  int32_t offset = FItemOffsets.Items[itemIndex];
  int32_t byteCount = ByteCountAt(offset);
  if (byteCount <= 0) return {};
  rtl::TByteReader reader(Block());
  reader.Seek(static_cast<std::size_t>(offset + ByteCountSize));
  // The length is in bytes, so half of it is the number of UTF-16 units.
  return reader.ReadUTF16(static_cast<std::size_t>(byteCount / 2));
}

void TADLObjectNameArray::SetString(int32_t itemIndex, std::u16string_view name) {
  if (itemIndex < 0 || itemIndex >= Count()) return;
  int32_t offset = FItemOffsets.Items[itemIndex];
  int32_t total = TotalSize();
  // With "AB" and "C" at 8 and 16 and a total of 22, changing "AB" to "ABCD" gives tail 16 and
  // diff 4: 6 bytes move from 16 to 20, the total becomes 26 and the second offset 20.
  int32_t tail = offset + ByteCountSize + ByteCountAt(offset);
  int32_t diff = static_cast<int32_t>(name.size() * 2) - ByteCountAt(offset);
  // Make room before moving the following names up; trim after moving them down.
  if (diff > 0) SetUsedSize(total + diff);
  std::memmove(FBuffer + tail + diff, FBuffer + tail, static_cast<std::size_t>(total - tail));
  if (diff < 0) SetUsedSize(total + diff);
  WriteName(offset, name);
  for (int32_t i = itemIndex + 1; i < FItemOffsets.ItemCount; ++i) FItemOffsets.Items[i] += diff;
}

void TADLObjectNameArray::Delete(int32_t itemIndex) {
  if (itemIndex < 0 || itemIndex >= Count()) return;
  int32_t offset = FItemOffsets.Items[itemIndex];
  int32_t total = TotalSize();
  int32_t removed = ByteCountSize + ByteCountAt(offset);
  // The ranges may overlap, hence memmove. The length prefix goes with the name: deleting "AB"
  // from "AB", "C" removes 8 bytes, and "C" moves from 16 to 8.
  std::memmove(FBuffer + offset, FBuffer + offset + removed, static_cast<std::size_t>(total - offset - removed));
  FItemOffsets.Delete(itemIndex);
  // The deleted entry has left the list, so itemIndex now stands for the name that followed it.
  for (int32_t i = itemIndex; i < FItemOffsets.ItemCount; ++i) FItemOffsets.Items[i] -= removed;
  SetCount(Count() - 1);
  SetUsedSize(total - removed);
}

void TADLObjectNameArray::Assign(const TADLObjectNameArray* source) {
  if (source == nullptr || source == this) return;
  if (source->Count() == 0) {
    Clear();
    return;
  }
  ResizeBlock(FBuffer, source->FAllocatedSize);
  FAllocatedSize = source->FAllocatedSize;
  // Only the used bytes are copied, though the spare room is matched too; the header among them
  // brings the total and count along.
  std::memcpy(FBuffer, source->FBuffer, static_cast<std::size_t>(source->TotalSize()));
  FItemOffsets.Assign(source->FItemOffsets);
}

int32_t TADLObjectNameArray::SaveToBytes(std::vector<uint8_t>& out, bool countSize) const {
  int32_t total = TotalSize();
  if (!countSize) out.insert(out.end(), FBuffer, FBuffer + total);
  return total;
}

std::size_t TADLObjectNameArray::LoadFromBytes(std::span<const uint8_t> bytes) {
  TADLByteReader reader(bytes, 11955);
  int32_t total = reader.Read<int32_t>();
  // A total of zero or less stands for an empty array and takes just its own 4 bytes; 1 to 7
  // cannot hold the header and raises.
  if (total <= 0) {
    Clear();
    return reader.Position();
  }
  if (total < NameArrayHeaderSize)
    throw EADLException(11956, msg::SCannotReadFromStream, {ByteCountSize, total, NameArrayHeaderSize, total});
  reader.SetNativeErrorCode(11956);
  // The total itself has been read, so 4 bytes fewer must remain. This has to precede bytes.first,
  // which does not check its range.
  reader.Require(static_cast<std::size_t>(total - ByteCountSize));
  std::span<const uint8_t> block = bytes.first(static_cast<std::size_t>(total));
  std::vector<int32_t> offsets = NameOffsets(block);
  // The array is first touched here, after the whole form has been checked, so a rejected form
  // leaves the old names in place.
  ResizeBlock(FBuffer, total);
  FAllocatedSize = total;
  std::memcpy(FBuffer, block.data(), block.size());
  FItemOffsets.SetSize(0);
  for (int32_t offset : offsets) FItemOffsets.Append(offset);
  return block.size();
}

int32_t TADLObjectNameArray::SaveToStream(rtl::TStream& stream, bool countSize) const {
  std::vector<uint8_t> form;
  int32_t size = SaveToBytes(form, countSize);
  if (!countSize) StreamWriteBuffer(form.data(), size, stream, 11954);
  return size;
}

void TADLObjectNameArray::LoadFromStream(rtl::TStream& stream) {
  std::vector<uint8_t> form(ByteCountSize);
  StreamReadBuffer(form.data(), ByteCountSize, stream, 11955);
  int32_t total = rtl::ReadLE<int32_t>(form, 0);
  // A total of 4 or less has nothing further to read; LoadFromBytes then clears the array or
  // raises. For a larger one the stream's remaining bytes are checked before the buffer is sized
  // from it.
  if (total > ByteCountSize) {
    StreamRequireBytes(stream, total - ByteCountSize, 11956);
    form.resize(static_cast<std::size_t>(total));
    StreamReadBuffer(form.data() + ByteCountSize, total - ByteCountSize, stream, 11956);
  }
  LoadFromBytes(form);
}

}  // namespace adl
