#include "engine/core/stream/temp_file_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/files.h"
#include "engine/core/error/messages.h"
#include "rtl/file/file_system.h"
#include "rtl/base/system.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

constexpr int64_t B = TempFileBlockSize;

// Closes and deletes the file; a failure has no one left to report to.
void DiscardFile(std::unique_ptr<TADLFileStream>& fileStream, const std::u16string& fileName) {
  fileStream.reset();
  try {
    rtl::DeleteFile(fileName);
  } catch (const rtl::Exception&) {
    // Left in the temporary folder, readable by its owner only.
  }
}

}  // namespace

TADLTempFileStream::TADLTempFileStream(rtl::TStream* source) {
  SetBlockSize(TempFileBlockSize);
  std::u16string fileName = ADLGetTempFileName();
  rtl::OnFailure(
      [&] {
        FFileStream = std::make_unique<TADLFileStream>(fileName, rtl::fmCreate);
        bool encrypting = EncryptionInUse;
        FCachedBlock = TADLMemoryBlock(B, true, encrypting);
        if (encrypting) {
          FTempBlock = TADLMemoryBlock(B, false, true);
          FCryptoInfo.CryptoAlgorithm = BufferCryptoBlowfish;
          FCryptoInfo.CryptoMode = BufferCryptoModeCTS;
          FCryptoInfo.KeySize = static_cast<uint16_t>(FCryptoInfo.Key.size());
          rtl::RandomBytes(FCryptoInfo.Key.data(), FCryptoInfo.Key.size());
        }
        if (source != nullptr) LoadFromStream(*source);
      },
      [&] { DiscardFile(FFileStream, fileName); });
}

TADLTempFileStream::~TADLTempFileStream() {
  std::u16string fileName = FileName();
  DiscardFile(FFileStream, fileName);
}

int64_t TADLTempFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t copied = 0;
  while (copied < count && FPosition < FSize) {
    int64_t offset = FPosition % B;
    UseBlock(FPosition / B, true);
    int64_t n = std::min({B - offset, count - copied, FSize - FPosition});
    std::memcpy(out + copied, FCachedBlock.Data() + offset, static_cast<std::size_t>(n));
    copied += n;
    FPosition += n;
  }
  return copied;
}

int64_t TADLTempFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  if (FPosition + count > FSize) SetSize(FPosition + count);
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t written = 0;
  while (written < count) {
    int64_t offset = FPosition % B;
    int64_t n = std::min(B - offset, count - written);
    // A block the write replaces whole need not be read first.
    UseBlock(FPosition / B, n < B);
    std::memcpy(FCachedBlock.Data() + offset, in + written, static_cast<std::size_t>(n));
    FCachedBytes = std::max(FCachedBytes, offset + n);
    written += n;
    FPosition += n;
    if (written < count) {
      WriteBlock();
    } else {
      FWriteCacheBlockNo = FCachedBlockNo;
    }
  }
  return count;
}

int64_t TADLTempFileStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  FPosition = SeekTarget(offset, origin, FPosition, FSize);
  return FPosition;
}

void TADLTempFileStream::SetSize(int64_t newSize) {
  if (!Encrypted()) {
    SetFileLength(newSize);
  } else if (newSize > FSize) {
    GrowEncrypted(newSize);
  } else if (newSize < FSize) {
    ShrinkEncrypted(newSize);
  }
  TrimCachedBlock();
  if (FPosition > FSize) FPosition = FSize;
}

void TADLTempFileStream::SetFileLength(int64_t newSize) {
  if (newSize < FSize || newSize < 0) {
    // Cut exactly: the bytes past the new end must read as zeros when the
    // stream grows again.
    FFileStream->SetSize(newSize);
    FFileLength = newSize;
  } else if (newSize > FFileLength) {
    // Grown in doubling steps of whole blocks, so that a run of appends
    // costs a system call per step rather than one per write; the file's
    // bytes past FSize are never written and stay zero.
    const int64_t length = (std::max({newSize, 2 * FFileLength, B}) + B - 1) / B * B;
    FFileStream->SetSize(length);
    FFileLength = length;
  }
  FSize = newSize;
}

void TADLTempFileStream::UseBlock(int64_t blockNo, bool load) {
  if (blockNo == FCachedBlockNo) return;
  WritePendingBlock();
  if (load) {
    LoadBlock(blockNo);
  } else {
    FCachedBlockNo = blockNo;
    FCachedBytes = 0;
  }
}

void TADLTempFileStream::LoadBlock(int64_t blockNo) {
  // Empty until the block is whole, so a failure leaves no half-loaded cache.
  FCachedBlockNo = -1;
  FCachedBytes = 0;
  uint8_t* cache = FCachedBlock.Data();
  int64_t start = BlockStart(blockNo);
  int64_t used = start < FSize ? std::min(B, FSize - start) : 0;
  if (used > 0) {
    FFileStream->SetPosition(start);
    int64_t read = FFileStream->Read(cache, used);
    if (read != used) throw EADLException(11697, msg::SCannotReadFromStream, {start, FSize, B, read});
    if (Encrypted()) DecryptBufferWithKey(FCryptoInfo, cache, static_cast<int32_t>(used));
  }
  std::memset(cache + used, 0, static_cast<std::size_t>(B - used));
  FCachedBlockNo = blockNo;
  FCachedBytes = used;
}

void TADLTempFileStream::WriteBlock() {
  if (FCachedBytes > 0) {
    const uint8_t* data = FCachedBlock.Data();
    if (Encrypted()) {
      std::memcpy(FTempBlock.Data(), data, static_cast<std::size_t>(FCachedBytes));
      EncryptBufferWithKey(FCryptoInfo, FTempBlock.Data(), static_cast<int32_t>(FCachedBytes));
      data = FTempBlock.Data();
    }
    int64_t start = BlockStart(FCachedBlockNo);
    FFileStream->SetPosition(start);
    int64_t written = FFileStream->Write(data, FCachedBytes);
    if (written != FCachedBytes)
      throw EADLException(11698, msg::SCannotWriteToStream, {start, FSize, B, written});
  }
  FWriteCacheBlockNo = -1;
}

void TADLTempFileStream::WritePendingBlock() {
  if (FWriteCacheBlockNo >= 0) WriteBlock();
}

// Every block from the one holding the old end to the one holding the new
// last byte gets its new length, so each stays one encrypted unit; the last
// of them stays pending, as after a write.
void TADLTempFileStream::GrowEncrypted(int64_t newSize) {
  int64_t lastBlockNo = (newSize - 1) / B;
  for (int64_t blockNo = FSize / B; blockNo <= lastBlockNo; ++blockNo) {
    UseBlock(blockNo, true);
    FCachedBytes = std::min(B, newSize - BlockStart(blockNo));
    if (blockNo < lastBlockNo) WriteBlock();
  }
  FWriteCacheBlockNo = FCachedBlockNo;
  FSize = newSize;
}

// The block that keeps a part is stored again at its shorter length.
void TADLTempFileStream::ShrinkEncrypted(int64_t newSize) {
  int64_t blockNo = newSize / B;
  int64_t kept = newSize - BlockStart(blockNo);
  if (kept > 0) {
    UseBlock(blockNo, true);
    FCachedBytes = kept;
    std::memset(FCachedBlock.Data() + kept, 0, static_cast<std::size_t>(B - kept));
    WriteBlock();
  }
  FFileStream->SetSize(newSize);
  FSize = newSize;
}

void TADLTempFileStream::TrimCachedBlock() {
  if (FCachedBlockNo < 0) return;
  int64_t keep = std::clamp<int64_t>(FSize - BlockStart(FCachedBlockNo), 0, B);
  if (FCachedBytes > keep) {
    std::memset(FCachedBlock.Data() + keep, 0, static_cast<std::size_t>(FCachedBytes - keep));
    FCachedBytes = keep;
  }
  if (keep == 0) {
    FCachedBlockNo = -1;
    FWriteCacheBlockNo = -1;
  }
}

}  // namespace adl
