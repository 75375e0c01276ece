/*
 * Stores appended bytes in a temporary file that lives as long as its object. Appends gather in
 * one memory block, which is written out whenever it is full; reads take the stored part through
 * file mappings and the rest from that block. When encryption is in use, blocks are encrypted unit
 * by unit on their way out, and reads go through a single decrypted unit that is kept between
 * calls. An append that fails after storing a block marks the file broken, and from then on
 * appends, reads and copies raise.
 */
#include "engine/storage/temporary/spill_file.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/core/stream/file_stream.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/files.h"
#include "rtl/base/scope_guard.h"
#include "rtl/base/system.h"
#include "rtl/file/file_mapping.h"
#include "rtl/file/file_system.h"

namespace adl {
namespace {

// The codes of a stream copy into and out of the file.
constexpr int32_t CopyReadCode = 10148;
constexpr int32_t CopyWriteCode = 10147;

// Closes and deletes the file; a failure has no one left to report to.
void DiscardFile(std::unique_ptr<TADLFileStream>& file) {
  if (!file) return;
  // The name is copied before the stream that holds it goes; the file is closed first and deleted
  // after.
  const std::u16string fileName = file->UnicodeFileName();
  file.reset();
  try {
    rtl::DeleteFile(fileName);
  } catch (const rtl::Exception&) {
    // Left in the temporary folder, readable by its owner only.
  }
}

}  // namespace

// A constructor that throws never gets its destructor run, so the failure branch has to delete a
// file already created.
TADLSpillFile::TADLSpillFile() {
  // Read once, so that the block and the key setup agree even if the setting changes meanwhile.
  const bool encrypting = EncryptionInUse;
  rtl::OnFailure(
      [&] {
        FFile = std::make_unique<TADLFileStream>(ADLGetTempFileName(), rtl::fmCreate);
        FBlock = TADLMemoryBlock(SpillWriteBlockSize, false, encrypting);
        if (!encrypting) return;
        FUnit = TADLMemoryBlock(SpillUnitSize, false, true);
        FCryptoInfo.CryptoAlgorithm = BufferCryptoBlowfish;
        FCryptoInfo.CryptoMode = BufferCryptoModeCTS;
        FCryptoInfo.KeySize = static_cast<uint16_t>(FCryptoInfo.Key.size());
        // Each file gets its own random key, which needs to last no longer than this object, as
        // the file is deleted with it.
        rtl::RandomBytes(FCryptoInfo.Key.data(), FCryptoInfo.Key.size());
      },
      [&] { DiscardFile(FFile); });
}

TADLSpillFile::~TADLSpillFile() {
  // The views go before their file.
  FSegments.clear();
  DiscardFile(FFile);
}

const std::u16string& TADLSpillFile::FileName() const { return FFile->UnicodeFileName(); }

// Append, AppendFrom, ReadAt and CopyTo come through here first. The last value reported is 0
// because no write was tried.
void TADLSpillFile::RequireUsable() const {
  if (FBroken) throw EADLException(11698, msg::SCannotWriteToStream, {FStoredSize, Size(), SpillWriteBlockSize, 0});
}

// Each unit is encrypted on its own, so LoadUnit can decrypt one without its neighbours.
// FPendingSize must be a multiple of SpillUnitSize, or the last unit would reach past the pending
// bytes; StoreBlock is only called with a full block, so the block size has to be such a multiple.
void TADLSpillFile::CryptBlock(bool encrypt) {
  for (int64_t unit = 0; unit < FPendingSize; unit += SpillUnitSize)
    (encrypt ? EncryptBufferWithKey : DecryptBufferWithKey)(FCryptoInfo, FBlock.Data() + unit,
                                                          static_cast<int32_t>(SpillUnitSize));
}

// Encrypts in place, so after a short write the block is decrypted again: ReadAt serves pending
// bytes straight from it and expects them plain. The sizes move only once the whole block is
// written.
void TADLSpillFile::StoreBlock() {
  if (Encrypted()) CryptBlock(true);
  const int64_t written = FFile->Handle().Write(FBlock.Data(), FPendingSize, FStoredSize);
  if (written != FPendingSize) {
    // The block stays pending, as it was.
    if (Encrypted()) CryptBlock(false);
    throw EADLException(11698, msg::SCannotWriteToStream, {FStoredSize, Size(), SpillWriteBlockSize, written});
  }
  FStoredSize += FPendingSize;
  FPendingSize = 0;
}

// Hands fill one piece at a time, each ending at the block's end at the latest. With 10 bytes free
// in the block, an append of 30 fills 10, stores the block and leaves 20 pending.
template <typename Fill>
void TADLSpillFile::AppendBy(int64_t count, Fill fill) {
  RequireUsable();
  const int64_t stored = FStoredSize;
  const int64_t pending = FPendingSize;
  rtl::OnFailure(
      [&] {
        while (count > 0) {
          const int64_t n = std::min(count, SpillWriteBlockSize - FPendingSize);
          fill(FBlock.Data() + FPendingSize, n);
          FPendingSize += n;
          count -= n;
          // Stored as soon as it is full, so there is room in the block on each pass and n is at
          // least 1.
          if (FPendingSize == SpillWriteBlockSize) StoreBlock();
        }
      },
      [&] {
        // A failed append leaves no part behind: the bytes before it end
        // the file, unless a block of it was stored already.
        if (FStoredSize == stored)
          FPendingSize = pending;
        else
          FBroken = true;
      });
}

void TADLSpillFile::Append(const void* buffer, int64_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  AppendBy(count, [&](uint8_t* to, int64_t n) {
    std::memcpy(to, in, static_cast<std::size_t>(n));
    in += n;
  });
}

void TADLSpillFile::AppendFrom(TADLStream& stream, int64_t count) {
  AppendBy(count, [&](uint8_t* to, int64_t n) { StreamReadBuffer(to, n, stream, CopyReadCode); });
}

// Maps a segment on first use and keeps it until the destructor. The mapping spans a whole segment
// even where the file ends inside it, so callers must stay below FStoredSize.
const uint8_t* TADLSpillFile::Segment(int64_t segmentNo) {
  const auto i = static_cast<std::size_t>(segmentNo);
  if (i >= FSegments.size()) FSegments.resize(i + 1);
  if (!FSegments[i])
    FSegments[i] = std::make_unique<rtl::TFileMapping>(FFile->Handle(), segmentNo * SpillSegmentSize, SpillSegmentSize);
  return FSegments[i]->Data();
}

// Copies the bytes as they are in the file, still encrypted if the file is. A read of 10 bytes
// that starts 4 before a segment's end takes 4 from that segment and 6 from the next.
void TADLSpillFile::CopyMapped(int64_t offset, uint8_t* buffer, int64_t count) {
  while (count > 0) {
    const int64_t segmentNo = offset / SpillSegmentSize;
    const int64_t within = offset - segmentNo * SpillSegmentSize;
    const int64_t n = std::min(count, SpillSegmentSize - within);
    std::memcpy(buffer, Segment(segmentNo) + within, static_cast<std::size_t>(n));
    buffer += n;
    offset += n;
    count -= n;
  }
}

void TADLSpillFile::LoadUnit(int64_t unitNo) {
  // Cleared first: if the copy or the decryption throws, a half-filled unit must not pass for the
  // one loaded before.
  FUnitNo = -1;
  CopyMapped(unitNo * SpillUnitSize, FUnit.Data(), SpillUnitSize);
  DecryptBufferWithKey(FCryptoInfo, FUnit.Data(), static_cast<int32_t>(SpillUnitSize));
  FUnitNo = unitNo;
}

void TADLSpillFile::ReadStored(int64_t offset, uint8_t* buffer, int64_t count) {
  if (!Encrypted()) {
    CopyMapped(offset, buffer, count);
    return;
  }
  while (count > 0) {
    const int64_t unitNo = offset / SpillUnitSize;
    // Small reads in record order mostly hit the unit already decrypted. It cannot go stale, as
    // stored bytes are never rewritten.
    if (unitNo != FUnitNo) LoadUnit(unitNo);
    const int64_t within = offset - unitNo * SpillUnitSize;
    const int64_t n = std::min(count, SpillUnitSize - within);
    std::memcpy(buffer, FUnit.Data() + within, static_cast<std::size_t>(n));
    buffer += n;
    offset += n;
    count -= n;
  }
}

// The range must lie within Size(). A read of 10 bytes that starts 4 before FStoredSize takes 4
// from the file, which moves offset to FStoredSize, and the other 6 from the start of the pending
// block.
void TADLSpillFile::ReadAt(int64_t offset, void* buffer, int64_t count) {
  RequireUsable();
  auto* out = static_cast<uint8_t*>(buffer);
  if (offset < FStoredSize) {
    const int64_t n = std::min(count, FStoredSize - offset);
    ReadStored(offset, out, n);
    out += n;
    offset += n;
    count -= n;
  }
  if (count > 0) std::memcpy(out, FBlock.Data() + (offset - FStoredSize), static_cast<std::size_t>(count));
}

// Writes the content decrypted, stored blocks first and the pending bytes last, and leaves the
// spill file as it is.
void TADLSpillFile::CopyTo(TADLStream& stream) {
  RequireUsable();
  TADLMemoryBlock chunk(SpillWriteBlockSize, false, Encrypted());
  for (int64_t offset = 0; offset < FStoredSize; offset += SpillWriteBlockSize) {
    const int64_t n = std::min(SpillWriteBlockSize, FStoredSize - offset);
    ReadStored(offset, chunk.Data(), n);
    StreamWriteBuffer(chunk.Data(), n, stream, CopyWriteCode);
  }
  StreamWriteBuffer(FBlock.Data(), FPendingSize, stream, CopyWriteCode);
}

}  // namespace adl
