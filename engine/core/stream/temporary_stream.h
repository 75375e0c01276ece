// TADLTemporaryStream: a stream that starts in memory, in chunks that are
// never moved (TADLChunkedMemoryStream), and moves to a temporary file
// (TADLTempFileStream) once a size request passes MemoryLimit; it never
// moves back. Only SetSize moves it: writes that run
// past the limit grow the memory stream. The move keeps the content and the
// position. FileName is the temporary file's name once on disk, empty
// before; the file goes with the stream. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/stream/engine_stream.h"
#include "engine/core/stream/chunked_memory_stream.h"
#include "engine/core/stream/temp_file_stream.h"

namespace adl {

inline constexpr int32_t TemporaryStreamMemoryLimit = 1048576;
inline constexpr int32_t TemporaryStreamBlockSize = 32768;

class TADLTemporaryStream : public TADLStream {
public:
  TADLTemporaryStream();
  ~TADLTemporaryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  // While in memory: empty, at position 0 and with the default memory
  // limit, its first chunk kept for the next writes; true then. A stream on
  // disk stays as it is: false.
  bool EmptyInMemory();

  TADLChunkedMemoryStream* MemoryStream() const { return FMemoryStream.get(); }
  TADLTempFileStream* FileStream() const { return FFileStream.get(); }
  std::u16string FileName() const;
  bool InMemory() const { return FInMemory; }
  int32_t MemoryLimit() const { return FMemoryLimit; }
  void SetMemoryLimit(int32_t value) { FMemoryLimit = value; }

private:
  TADLStream& Active() const;

  int32_t FMemoryLimit = TemporaryStreamMemoryLimit;
  std::unique_ptr<TADLChunkedMemoryStream> FMemoryStream;
  std::unique_ptr<TADLTempFileStream> FFileStream;
  bool FInMemory = true;
};

}  // namespace adl
