// TADLSpillFile: the bytes of the records that a temporary table keeps out
// of memory, back to back in a temporary file of the engine (mode 0600,
// unpredictable name, deleted when the object goes).
//
// Appends gather in a write block of SpillWriteBlockSize bytes, which goes
// to the file's end in one write once full; reads of bytes still in the
// block are served from it. The file thus only grows, by whole blocks, and
// a run of appends costs one system call per block. Bytes in the file are
// read through a directory of read-only views of the file, one per segment
// of SpillSegmentSize bytes, each made at the first read in its segment: a
// record is found by its offset and copied without a system call, whatever
// order the records are visited in (an index's order is not the order they
// were written in), while the system's file cache, not the process, holds
// the bytes.
//
// When encryption is in use at creation, every SpillUnitSize bytes of the
// file are one encrypted unit under a random key of the object's own; a
// read then decrypts the units it touches, keeping the last for the next
// read. Blocks are whole units, so a stored unit is never written again.
//
// Raises EADLException 11698 for a short write, EOSError when a view cannot
// be made.
// A failed append adds nothing, except when a block of it went to the file
// already: then the file is unusable and every later call raises 11698.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/services/crypto_seam.h"
#include "engine/core/system/memory_manager.h"

namespace rtl {
class TFileMapping;
}

namespace adl {

class TADLFileStream;
class TADLStream;

inline constexpr int64_t SpillUnitSize = 4096;
inline constexpr int64_t SpillWriteBlockSize = 64 * SpillUnitSize;
inline constexpr int64_t SpillSegmentSize = 16 * SpillWriteBlockSize;

class TADLSpillFile {
public:
  TADLSpillFile();
  ~TADLSpillFile();
  TADLSpillFile(const TADLSpillFile&) = delete;
  TADLSpillFile& operator=(const TADLSpillFile&) = delete;

  // The bytes appended so far.
  int64_t Size() const { return FStoredSize + FPendingSize; }
  const std::u16string& FileName() const;
  bool Encrypted() const { return FUnit.Data() != nullptr; }

  void Append(const void* buffer, int64_t count);
  // Appends count bytes of stream from its position on; the stream's
  // position moves past them (10130 when they are not all there).
  void AppendFrom(TADLStream& stream, int64_t count);
  // Copies count bytes from offset; the range lies within Size().
  void ReadAt(int64_t offset, void* buffer, int64_t count);
  // Writes all the bytes to stream at its position, which moves past them.
  void CopyTo(TADLStream& stream);

private:
  void RequireUsable() const;
  // Appends count bytes that fill(to, n) writes, n at a time.
  template <typename Fill>
  void AppendBy(int64_t count, Fill fill);
  // Encrypts or decrypts the pending units in place.
  void CryptBlock(bool encrypt);
  void StoreBlock();
  // The view of a segment, made at the first ask.
  const uint8_t* Segment(int64_t segmentNo);
  // Copies stored bytes as the file holds them.
  void CopyMapped(int64_t offset, uint8_t* buffer, int64_t count);
  // Copies from the stored part of the file, decrypting units.
  void ReadStored(int64_t offset, uint8_t* buffer, int64_t count);
  void LoadUnit(int64_t unitNo);

  std::unique_ptr<TADLFileStream> FFile;
  std::vector<std::unique_ptr<rtl::TFileMapping>> FSegments;
  TADLMemoryBlock FBlock;  // the write block
  int64_t FStoredSize = 0;
  int64_t FPendingSize = 0;
  TADLBufferCryptoKey FCryptoInfo;
  TADLMemoryBlock FUnit;  // the last unit decrypted; none while unencrypted
  int64_t FUnitNo = -1;
  bool FBroken = false;
};

}  // namespace adl
