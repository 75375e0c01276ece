// The block stream of backups over 64 MiB, ZLIB (level 1) or Blowfish, in
// blocks of the default stream block size, into a sink that only counts.
// Each iteration also runs the bare codec or cipher over the same blocks, so
// the counters set the routine's MB/s beside the bare work of the same run;
// "overhead_pct" is what the routine adds (reading, headers, writing,
// progress), aimed at 10 or less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/system/core_init.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "engine/table/buffer/block_stream.h"

namespace {

using namespace adl;
using Clock = std::chrono::steady_clock;

constexpr int64_t StreamSize = int64_t{64} << 20;

// Takes every write and keeps only the count, as a fast backup target would.
class TCountingSink : public rtl::TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    FSize += count;
    return count;
  }
  int64_t Seek(int64_t, rtl::TSeekOrigin) override { return FSize; }
  void SetSize(int64_t newSize) override { FSize = newSize; }
  int64_t Size() override { return FSize; }

private:
  int64_t FSize = 0;
};

void FillText(TADLMemoryStream& stream) {
  static const char words[] = "entry keyword category document search index page record backup block ";
  std::vector<uint8_t> chunk(1 << 20);
  for (int64_t written = 0; written < StreamSize; written += static_cast<int64_t>(chunk.size())) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
      chunk[i] = static_cast<uint8_t>(words[(i * 7 + i / 61 + static_cast<std::size_t>(written >> 20)) %
                                            (sizeof words - 1)]);
    stream.WriteBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
  }
}

// The codec or cipher alone over the same blocks.
void BareBlocks(const TADLCryptoInfo& crypto, uint8_t algorithm, TADLMemoryStream& source) {
  std::vector<uint8_t> out;
  for (int64_t at = 0; at < StreamSize; at += DefaultStreamBlockSize) {
    auto count = static_cast<int32_t>(std::min<int64_t>(DefaultStreamBlockSize, StreamSize - at));
    uint8_t* block = source.Buffer() + at;
    if (algorithm != acaNone) {
      int32_t size = 0;
      CompressBuffer(algorithm, 1, block, count, out, size);
      benchmark::DoNotOptimize(out.data());
    } else {
      EncryptBuffer(crypto, block, count);
      benchmark::ClobberMemory();
    }
  }
}

void BM_CompressAndEncryptStream(benchmark::State& state) {
  InitEngineCore();
  bool zlib = state.range(0) == 0;
  TADLCryptoInfo crypto;
  if (!zlib) {
    crypto.CryptoAlgorithm = craBlowfish;
    crypto.CryptoMode = acmCBC;
    crypto.Password = "benchmark password";
  }
  uint8_t algorithm = zlib ? acaZLIB : acaNone;
  {
    TADLMemoryStream source;
    FillText(source);
    double routineSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
      TCountingSink sink;
      source.SetPosition(0);
      Clock::time_point start = Clock::now();
      CompressAndEncryptStream(crypto, algorithm, 1, DefaultStreamBlockSize, source, sink, {});
      Clock::time_point middle = Clock::now();
      BareBlocks(crypto, algorithm, source);
      Clock::time_point end = Clock::now();
      routineSeconds += std::chrono::duration<double>(middle - start).count();
      bareSeconds += std::chrono::duration<double>(end - middle).count();
      state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
      benchmark::DoNotOptimize(sink.Size());
    }
    double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(StreamSize) / 1e6;
    state.counters["routine_MBps"] = megabytes / routineSeconds;
    state.counters["bare_MBps"] = megabytes / bareSeconds;
    state.counters["overhead_pct"] = (routineSeconds / bareSeconds - 1) * 100;
    state.SetBytesProcessed(state.iterations() * StreamSize);
  }
  DoneEngineCore();
}
BENCHMARK(BM_CompressAndEncryptStream)->ArgName("blowfish")->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
