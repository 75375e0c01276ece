// Chunked stream coding: see base/stream_chunks.h.
#include "engine/crypto/base/stream_chunks.h"

#include <algorithm>
#include <vector>

#include "engine/crypto/base/utils.h"
#include "rtl/base/scope_guard.h"

namespace adl {

int64_t StreamChunkLength(std::atomic<int32_t>& setting, int32_t blockSize) {
  if (setting < 1) setting = 8192;
  // Whole blocks per chunk, so that only the last chunk can end in a tail.
  const int64_t block = std::max(blockSize, 1);
  return (setting + block - 1) / block * block;
}

void CodeStreamChunks(rtl::TStream& source, int64_t size, int64_t chunkLength,
                      ICryptProgress* progress,
                      const std::function<void(uint8_t* data, int32_t size)>& code) {
  const int64_t start = source.Position();
  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::clamp<int64_t>(size, 0, chunkLength)));
  const auto finish = [&] {
    WipeBuffer(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (progress) progress->ReportProgress(start, start + size, start + size);
  };
  rtl::Finally(
      [&] {
        for (int64_t done = 0; done < size;) {
          if (progress) progress->ReportProgress(start, start + size, source.Position());
          const auto n = static_cast<int32_t>(std::min(chunkLength, size - done));
          source.ReadBuffer(buffer.data(), n);
          code(buffer.data(), n);
          done += n;
        }
      },
      finish);
}

}  // namespace adl
