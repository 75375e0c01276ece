/*
 * Reads, writes and seeks go through Active to whichever backing stream is live, so a move to disk
 * in SetSize changes their target without the caller noticing.
 */
#include "engine/core/stream/temporary_stream.h"

namespace adl {

TADLTemporaryStream::TADLTemporaryStream() : FMemoryStream(std::make_unique<TADLChunkedMemoryStream>()) {
  SetBlockSize(TemporaryStreamBlockSize);
}

TADLTemporaryStream::~TADLTemporaryStream() = default;

TADLStream& TADLTemporaryStream::Active() const {
  if (FInMemory) return *FMemoryStream;
  return *FFileStream;
}

std::u16string TADLTemporaryStream::FileName() const { return FInMemory ? std::u16string() : FFileStream->FileName(); }

int64_t TADLTemporaryStream::Read(void* buffer, int64_t count) { return Active().Read(buffer, count); }

int64_t TADLTemporaryStream::Write(const void* buffer, int64_t count) { return Active().Write(buffer, count); }

int64_t TADLTemporaryStream::Seek(int64_t offset, rtl::TSeekOrigin origin) { return Active().Seek(offset, origin); }

void TADLTemporaryStream::SetSize(int64_t newSize) {
  // A size equal to the limit stays in memory: with the default, 1048576 does not move the stream
  // and 1048577 does.
  if (FInMemory && newSize > FMemoryLimit) {
    int64_t position = FMemoryStream->Position();
    // The file stream is built from the memory stream, so this must come before the reset below.
    FFileStream = std::make_unique<TADLTempFileStream>(FMemoryStream.get());
    FMemoryStream.reset();
    FInMemory = false;
    FFileStream->SetPosition(position);
  }
  // The streams themselves move a position beyond the new end to it.
  Active().SetSize(newSize);
}

bool TADLTemporaryStream::EmptyInMemory() {
  if (!FInMemory) return false;
  FMemoryStream->EmptyKeepingFirstChunk();
  // A limit set through SetMemoryLimit is lost here.
  FMemoryLimit = TemporaryStreamMemoryLimit;
  return true;
}

}  // namespace adl
