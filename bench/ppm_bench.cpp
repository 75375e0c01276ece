// The PPM codec against the two library codecs the engine also offers, on
// the same text: speed as bytes per second, size as the "ratio" counter
// (compressed / original).
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/compress/ppm/compressor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One MiB of prose-like text: a vocabulary of a few hundred words of varying
// length, drawn with a skewed distribution, where each word tends to be
// followed by a few favourite successors (so phrases recur, as in the entries
// and documents of a knowledge base), in sentences and lines.
const Bytes& Corpus() {
  // Built on the first call and kept for the life of the process, so later callers share one
  // buffer and must not expect a fresh copy.
  static const Bytes corpus = [] {
    // The fixed seed gives the same text on every run of one build. The sequence of mt19937 is set
    // by the standard but that of geometric_distribution is not, so ratios may differ slightly
    // between standard libraries.
    std::mt19937 random(2024);
    const std::string letters = "etaoinshrdlcumwfgypbvkjxqz";
    constexpr std::size_t VocabularySize = 600, Followers = 4;
    std::vector<std::string> vocabulary;
    for (std::size_t i = 0; i < VocabularySize; ++i) {
      std::string word;
      const int length = 2 + static_cast<int>(random() % 9);
      // The sum of two draws from 0..13 peaks at 13, so letters near the middle of the string are
      // the commonest. The sum can reach 26, one past the last letter, hence the cap at 25.
      for (int k = 0; k < length; ++k) word += letters[std::min<std::size_t>(random() % 14 + random() % 14, 25)];
      vocabulary.push_back(word);
    }
    // pick averages 49, which favours the low word indexes and rarely wraps at 600. follower gives
    // 0 half the time, 1 a quarter, and so on.
    std::geometric_distribution<std::size_t> pick(0.02), follower(0.5);
    // One flat table: the successors of word w sit at w * 4 to w * 4 + 3, and the same word may
    // appear there more than once.
    std::vector<std::size_t> followers(VocabularySize * Followers);
    for (std::size_t& f : followers) f = pick(random) % VocabularySize;

    std::string text;
    std::size_t current = 0;
    bool capital = true;
    while (text.size() < (1u << 20)) {
      // Seven draws in ten follow the previous word through its successors, the rest start afresh
      // from the whole vocabulary.
      current = random() % 10 < 7 ? followers[current * Followers + follower(random) % Followers]
                                  : pick(random) % VocabularySize;
      std::string word = vocabulary[current];
      if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      text += word;
      const unsigned r = random() % 16;
      // Both full stops, r of 0 and 1, make the next word start with a capital; the comma does
      // not.
      capital = r < 2;
      text += r == 0 ? ".\n" : r == 1 ? ". " : r == 2 ? ", " : " ";
    }
    // The last word and its separator may overshoot, so the text is cut to exactly 1,048,576
    // bytes.
    return Bytes(text.begin(), text.begin() + (1 << 20));
  }();
  return corpus;
}

void Report(benchmark::State& state, std::size_t compressed) {
  // The rate counts original bytes for decompression too, so both directions and all codecs share
  // one scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Corpus().size()));
  state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(Corpus().size());
}

Bytes PPMPack(int mode) {
  const Bytes& in = Corpus();
  // Room for output larger than the input: 1,048,576 + 52,428 + 50 = 1,101,054 bytes. The codec's
  // return value then trims it.
  Bytes out(in.size() + in.size() / 20 + 50);
  out.resize(static_cast<std::size_t>(adl::PPMCompress(in.data(), static_cast<int32_t>(in.size()), out.data(),
                                                       static_cast<int32_t>(out.size()), adl::PPMOrderByMode[mode],
                                                       adl::PPMMemoryByMode[mode])));
  return out;
}

void BM_PPMCompress(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  std::size_t size = 0;
  for (auto _ : state) size = PPMPack(mode).size();
  Report(state, size);
}
BENCHMARK(BM_PPMCompress)->Arg(1)->Arg(3)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_PPMDecompress(benchmark::State& state) {
  // Packed before the loop, so only decompression is timed.
  const Bytes packed = PPMPack(static_cast<int>(state.range(0)));
  Bytes out(Corpus().size());
  for (auto _ : state)
    benchmark::DoNotOptimize(adl::PPMDecompress(packed.data(), static_cast<int32_t>(packed.size()), out.data(),
                                                static_cast<int32_t>(out.size())));
  Report(state, packed.size());
}
BENCHMARK(BM_PPMDecompress)->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);

Bytes ZlibPack(int level) {
  const Bytes& in = Corpus();
  // size goes in as the capacity and comes back as the packed length. With compressBound as the
  // capacity, compress2 cannot run out of room.
  uLongf size = compressBound(in.size());
  Bytes out(size);
  compress2(out.data(), &size, in.data(), in.size(), level);
  out.resize(size);
  return out;
}

void BM_ZlibCompress(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) size = ZlibPack(static_cast<int>(state.range(0))).size();
  Report(state, size);
}
BENCHMARK(BM_ZlibCompress)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_ZlibDecompress(benchmark::State& state) {
  const Bytes packed = ZlibPack(9);
  Bytes out(Corpus().size());
  for (auto _ : state) {
    // uncompress overwrites size with the length it produced, so the capacity is set again before
    // each call.
    uLongf size = out.size();
    benchmark::DoNotOptimize(uncompress(out.data(), &size, packed.data(), packed.size()));
  }
  Report(state, packed.size());
}
BENCHMARK(BM_ZlibDecompress)->Unit(benchmark::kMillisecond);

Bytes BZip2Pack(int blockSize) {
  const Bytes& in = Corpus();
  unsigned size = static_cast<unsigned>(in.size() + in.size() / 100 + 600);
  Bytes out(size);
  // The library takes a non-const source but only reads it. With blockSize 9 a block holds at most
  // 900,000 bytes, so the corpus needs more than one.
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                           const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                           static_cast<unsigned>(in.size()), blockSize, 0, 0);
  out.resize(size);
  return out;
}

void BM_BZip2Compress(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) size = BZip2Pack(9).size();
  Report(state, size);
}
BENCHMARK(BM_BZip2Compress)->Unit(benchmark::kMillisecond);

void BM_BZip2Decompress(benchmark::State& state) {
  Bytes packed = BZip2Pack(9);
  Bytes out(Corpus().size());
  for (auto _ : state) {
    unsigned size = static_cast<unsigned>(out.size());
    benchmark::DoNotOptimize(BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                                        reinterpret_cast<char*>(packed.data()),
                                                        static_cast<unsigned>(packed.size()), 0, 0));
  }
  Report(state, packed.size());
}
BENCHMARK(BM_BZip2Decompress)->Unit(benchmark::kMillisecond);

}  // namespace
