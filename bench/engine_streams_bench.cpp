// The engine's streams on their common paths: small appends to a temporary
// file (one file write per 32 KiB block), and a compressed BLOB written in
// one piece and read back, per codec, with the BLOB's size after
// compression as the "ratio" counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/compress/codecs.h"
#include "engine/core/system/core_init.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/stream/temp_file_stream.h"

namespace {

using namespace adl;

// Measures append speed on a temporary file stream and the speed and yield of the compressed BLOB
// stream. Both benchmarks take their input from Text, which fills a buffer with repeatable
// letters, so runs and codecs see the same bytes. Streams are created inside each pass and are
// gone before DoneEngineCore runs.
std::vector<uint8_t> Text(std::size_t size) {
  static const char words[] = "entry keyword category document search index page record ";
  std::vector<uint8_t> bytes(size);
  // Moves 7 letters per byte and one more after every 61 bytes, modulo the 57 characters without
  // the closing NUL: i = 60 takes letter 21, i = 61 letter 29.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(words[(i * 7 + i / 61) % (sizeof words - 1)]);
  return bytes;
}

void BM_TempFileSmallAppends(benchmark::State& state) {
  InitEngineCore();
  const auto chunk = static_cast<int64_t>(state.range(0));
  std::vector<uint8_t> bytes = Text(static_cast<std::size_t>(chunk));
  for (auto _ : state) {
    TADLTempFileStream stream;
    // 64-byte chunks make 16384 appends, 4096-byte chunks 256. A chunk size that does not divide 1
    // MB would write more than the byte count reported below.
    for (int64_t written = 0; written < (1 << 20); written += chunk) stream.WriteBuffer(bytes.data(), chunk);
    benchmark::DoNotOptimize(stream.Size());
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
  DoneEngineCore();
}
BENCHMARK(BM_TempFileSmallAppends)->Arg(64)->Arg(4096);

void BM_CompressedBLOBWriteRead(benchmark::State& state) {
  InitEngineCore();
  std::vector<uint8_t> data = Text(1 << 20);
  std::vector<uint8_t> back(data.size());
  TADLBLOBDescriptor descriptor;
  descriptor.CompressionAlgorithm = static_cast<uint8_t>(state.range(0));
  descriptor.CompressionMode = static_cast<uint8_t>(state.range(1));
  int64_t stored = 0;
  for (auto _ : state) {
    TADLMemoryStream host;
    TADLCompressedBLOBStream blob(host, descriptor, true, false);
    blob.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    // The write leaves the position at the end, so reading back needs a rewind.
    blob.SetPosition(0);
    blob.ReadBuffer(back.data(), static_cast<int64_t>(back.size()));
    stored = host.Size();
  }
  // Counts the data once, although each pass both writes and reads it.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
  // Stored size over original size, so smaller is better: 0.25 means a quarter remains.
  state.counters["ratio"] = static_cast<double>(stored) / static_cast<double>(data.size());
  DoneEngineCore();
}
BENCHMARK(BM_CompressedBLOBWriteRead)
    ->Args({acaZLIB, 1})
    ->Args({acaZLIB, 6})
    ->Args({acaBZIP, 5})
    ->Args({acaPPM, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
