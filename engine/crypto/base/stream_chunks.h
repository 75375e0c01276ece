// Chunked stream coding, shared by the ciphers, the hashes and the protection
// chain: a stream is read chunk by chunk into one buffer, each chunk is handed
// to the caller's coding step, and the buffer is wiped afterwards, also when a
// read or the step fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/crypto/base/progress.h"
#include "rtl/stream/stream.h"

namespace adl {

// The chunk length a process-wide buffer-size setting asks for, rounded up to
// whole blocks (blockSize below 1 counts as 1); a setting below 1 is reset to
// 8192 first.
int64_t StreamChunkLength(std::atomic<int32_t>& setting, int32_t blockSize);

// Hands `size` bytes from source's position to `code` in chunks of
// chunkLength bytes (the last one may be shorter). Progress, when given, hears
// (start, start + size, position) before each chunk and
// (start, start + size, start + size) at the end, also after a failure.
// A source with fewer bytes raises EReadError.
void CodeStreamChunks(rtl::TStream& source, int64_t size, int64_t chunkLength,
                      ICryptProgress* progress,
                      const std::function<void(uint8_t* data, int32_t size)>& code);

}  // namespace adl
