// TADLTempFileStream: a stream on a temporary file of its own (ADLGetTempFileName),
// read and written in whole blocks of 32768 bytes through a one-block cache.
//
// Block k holds bytes k·B to k·B + B - 1 and is stored at offset k·B, with
// its used bytes only. After a Write the block holding the write's last byte
// stays only in the cache (the pending block); it goes to the file when
// another block takes the cache, so a run of small appends costs one file
// write per block. Reads of the pending block are served from the cache.
// When encryption is in use at creation, the stream encrypts every stored
// block as one unit of its used length with a random 56-byte key of its
// own, through the encryption layer (services/crypto_seam.h), for its
// whole life. The file is deleted when the stream goes; nothing is written
// back. Unencrypted, the file's length runs ahead of the stream's size in
// growing steps (Size is the stream's own). Short block transfers raise 11697 (read) and 11698 (write). Not
// thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/stream/engine_stream.h"
#include "engine/core/services/crypto_seam.h"
#include "engine/core/stream/file_stream.h"
#include "engine/core/system/memory_manager.h"

namespace adl {

inline constexpr int32_t TempFileBlockSize = 32768;

class TADLTempFileStream : public TADLStream {
public:
  // source's content from position 0 becomes the stream's content; the
  // position is 0.
  explicit TADLTempFileStream(rtl::TStream* source = nullptr);
  ~TADLTempFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Any target is taken as it is.
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return FSize; }

  const std::u16string& FileName() const { return FFileStream->UnicodeFileName(); }
  bool Encrypted() const { return FTempBlock.Data() != nullptr; }

private:
  int64_t BlockStart(int64_t blockNo) const { return blockNo * TempFileBlockSize; }
  // Makes blockNo the cached block, storing the pending block first; the
  // block is read unless the caller replaces all of it.
  void UseBlock(int64_t blockNo, bool load);
  void LoadBlock(int64_t blockNo);
  // Stores the cached block; it is no longer pending.
  void WriteBlock();
  void WritePendingBlock();
  // Unencrypted: the file is cut at a smaller size and grown in steps.
  void SetFileLength(int64_t newSize);
  void GrowEncrypted(int64_t newSize);
  void ShrinkEncrypted(int64_t newSize);
  // Cuts the cached block to the content, or drops it when beyond.
  void TrimCachedBlock();

  std::unique_ptr<TADLFileStream> FFileStream;
  TADLMemoryBlock FCachedBlock;
  int64_t FCachedBlockNo = -1;
  int64_t FCachedBytes = 0;  // bytes past them in the cache are zero
  int64_t FPosition = 0;
  int64_t FSize = 0;
  // The file's own length while unencrypted: at least FSize, zeros past it.
  int64_t FFileLength = 0;
  int64_t FWriteCacheBlockNo = -1;  // -1, or the cached block
  TADLBufferCryptoKey FCryptoInfo;
  TADLMemoryBlock FTempBlock;  // the encrypted copy of a block being stored
};

}  // namespace adl
