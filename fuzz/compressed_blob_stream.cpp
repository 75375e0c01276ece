// A compressed BLOB stream opened over any host bytes with any stored
// descriptor: reading, seeking, appending and cutting must stay inside the
// host and the blocks, and fail only with the stream's documented errors.
#include <algorithm>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/stream/memory_stream.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzCompressedBLOBStream(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  std::vector<uint8_t> stored(adl::TADLBLOBDescriptor::StoredSize);
  std::span<const uint8_t> descriptorBytes = input.Take(stored.size());
  std::copy(descriptorBytes.begin(), descriptorBytes.end(), stored.begin());
  adl::TADLBLOBDescriptor descriptor = adl::TADLBLOBDescriptor::LoadFromBytes(stored, 0);
  // The block size comes from the column's definition, not from the data;
  // small ones keep each run short.
  descriptor.BlockSize = 1 + static_cast<int32_t>(static_cast<uint32_t>(descriptor.BlockSize) % 4096);
  descriptor.CompressionAlgorithm %= 4;
  descriptor.CompressionMode %= 10;
  std::span<const uint8_t> host = input.Rest();
  adl::TADLMemoryStream stream;
  try {
    stream.WriteBuffer(host.data(), static_cast<int64_t>(host.size()));
    if ((options & 4) != 0) descriptor.StartPosition %= static_cast<int64_t>(host.size()) + 1;
    adl::TADLCompressedBLOBStream blob(stream, descriptor, (options & 1) != 0, (options & 2) != 0);
    uint8_t buffer[997];
    for (int i = 0; i < 64 && blob.Read(buffer, sizeof buffer) > 0; ++i) {
    }
    blob.Seek(-static_cast<int64_t>(options), rtl::soEnd);
    blob.Read(buffer, sizeof buffer);
    if ((options & 8) != 0) blob.Write(host.data(), std::min<int64_t>(static_cast<int64_t>(host.size()), 5000));
    if ((options & 16) != 0) blob.SetSize(std::min<int64_t>(blob.Size() / 2, static_cast<int64_t>(host.size())));
    blob.Seek(0, rtl::soBeginning);
    blob.Read(buffer, sizeof buffer);
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
