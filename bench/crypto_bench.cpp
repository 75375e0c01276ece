// Every encrypted page, internal-file buffer and temporary-file block pays
// for a key schedule, a password digest and the cipher itself: EncryptBuffer
// over one 4096-byte page, per algorithm, as the engine calls it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/crypto/database/buffer_crypto.h"

namespace {

void BM_EncryptBufferPage(benchmark::State& state) {
  adl::TADLCryptoInfo info;
  info.CryptoAlgorithm = static_cast<adl::TADLCryptoAlgorithm>(state.range(0));
  info.CryptoMode = adl::acmCTS;
  info.Password = "benchmark password";
  std::vector<uint8_t> page(4096, 0x5A);
  for (auto _ : state) {
    adl::EncryptBuffer(info, page.data(), static_cast<int32_t>(page.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_EncryptBufferPage)->DenseRange(adl::craRijndael_128, adl::craDES_Triple_24);

}  // namespace
