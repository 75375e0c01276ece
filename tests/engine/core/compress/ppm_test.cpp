#include "engine/core/compress/ppm/compressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/soak.h"

namespace {

using Bytes = std::vector<uint8_t>;
using adl::PPMMemoryByMode;
using adl::PPMOrderByMode;

// The output room the codec layer gives the PPM encoder.
std::size_t CodecCapacity(std::size_t size) { return size + size / 20 + 50; }

Bytes Compress(const Bytes& in, int mode, std::size_t capacity) {
  Bytes out(capacity);
  const int32_t n = adl::PPMCompress(in.data(), static_cast<int32_t>(in.size()), out.data(),
                                     static_cast<int32_t>(out.size()), PPMOrderByMode[mode], PPMMemoryByMode[mode]);
  out.resize(static_cast<std::size_t>(n));
  return out;
}
Bytes Compress(const Bytes& in, int mode) { return Compress(in, mode, CodecCapacity(in.size())); }

// Decodes into a buffer of exactly `room` bytes, so that any write past it
// shows under the address sanitizer.
Bytes Decompress(const Bytes& in, std::size_t room) {
  Bytes out(room);
  const int32_t n = adl::PPMDecompress(in.data(), static_cast<int32_t>(in.size()), out.data(),
                                       static_cast<int32_t>(out.size()));
  EXPECT_LE(static_cast<std::size_t>(n), room);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Text with the statistics of prose: words of a small vocabulary drawn with
// a skewed distribution, punctuation and line breaks.
Bytes ProseSample(std::size_t size, unsigned seed) {
  static const char* const words[] = {
      "the",     "knowledge", "entry",  "of",       "and",    "category", "a",       "database", "keyword",
      "to",      "document",  "in",     "search",   "is",     "with",     "source",  "page",     "index",
      "for",     "record",    "that",   "table",    "stream", "block",    "compressed", "engine", "value",
      "Zweig",   "Eintrag",   "über",   "Straße",   "42",     "2024-05-17", "https://example.org/a?b=c"};
  std::mt19937 random(seed);
  std::geometric_distribution<int> pick(0.12);
  std::string text;
  while (text.size() < size) {
    text += words[pick(random) % std::size(words)];
    const int r = static_cast<int>(random() % 20);
    text += r == 0 ? ".\n" : r == 1 ? ", " : " ";
  }
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(PPMCompressor, ParameterWordCarriesVariantOrderAndMemory) {
  const Bytes in = ProseSample(100, 1);
  const Bytes lowest = Compress(in, 1);
  ASSERT_GE(lowest.size(), 4u);
  EXPECT_EQ(Bytes(lowest.begin(), lowest.begin() + 4), (Bytes{0x11, 0x60, 0x00, 0x00}));
  for (int mode = 1; mode <= 9; ++mode) {
    const Bytes out = Compress(in, mode);
    ASSERT_GE(out.size(), 8u) << mode;
    const uint32_t word = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    EXPECT_EQ(word, 0x6000u | (PPMMemoryByMode[mode] - 1u) << 4 | (PPMOrderByMode[mode] - 1u)) << mode;
  }
}

TEST(PPMCompressor, EmptyInputCodesOnlyTheEndOfData) {
  const Bytes out = Compress({}, 5);
  ASSERT_GE(out.size(), 8u);  // word, the coded end and the flush bytes
  EXPECT_LE(out.size(), 12u);
  EXPECT_TRUE(Decompress(out, 0).empty());
  EXPECT_TRUE(Decompress(out, 16).empty());
}

TEST(PPMCompressor, RoundTripsOneByteAndEveryByteValue) {
  for (int value : {0, 120, 255}) {
    const Bytes in{static_cast<uint8_t>(value)};
    EXPECT_EQ(Decompress(Compress(in, 3), 1), in) << value;
  }
  Bytes all(512);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 37);
  EXPECT_EQ(Decompress(Compress(all, 9), all.size()), all);
}

TEST(PPMCompressor, RoundTripsProseInEveryMode) {
  const Bytes in = ProseSample(96 * 1024, 7);
  std::size_t previous = in.size();
  for (int mode = 1; mode <= 9; ++mode) {
    const Bytes out = Compress(in, mode);
    ASSERT_FALSE(out.empty()) << mode;
    EXPECT_LT(out.size(), in.size() / 2) << mode;
    EXPECT_EQ(Decompress(out, in.size()), in) << mode;
    if (mode == 4) {
      EXPECT_LT(out.size(), previous) << "order 5 beats order 2 on prose";
    }
    if (mode == 1) previous = out.size();
  }
}

TEST(PPMCompressor, RepetitiveTextAtTheLowestModeShrinksToLittle) {
  const std::string line = "The quick brown fox jumps over the lazy dog; Franz jagt im Taxi quer durch Bayern.\n";
  std::string text;
  while (text.size() < 256 * 1024) text += line;
  const Bytes in(text.begin(), text.end());
  const Bytes out = Compress(in, 1);
  ASSERT_FALSE(out.empty());
  EXPECT_LT(out.size(), in.size() / 20);
  EXPECT_EQ(Decompress(out, in.size()), in);
}

// Noise at the highest mode fills the model's text area (at most 192 KiB,
// a byte a symbol) again and again, each time the model restarts, and
// still fits the codec layer's buffer: 448 KiB fill it at least twice, the
// soak run's megabyte at least five times.
TEST(PPMCompressor, RoundTripsRandomBytesAtTheHighestMode) {
  const Bytes in = RandomBytes(adl::test::SoakSize<std::size_t>(448 * 1024, 1024 * 1024), 11);
  const Bytes out = Compress(in, 9);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Decompress(out, in.size()), in);
}

// Noise at the lowest mode runs the 2 MiB model out of units: blocks are
// glued, text area is taken, and the model restarts.
TEST(PPMCompressor, RoundTripsWhenTheModelMemoryRunsOut) {
  Bytes in = RandomBytes(160 * 1024, 12);
  const Bytes prose = ProseSample(160 * 1024, 13);
  in.insert(in.end(), prose.begin(), prose.end());
  const Bytes out = Compress(in, 1);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(Decompress(out, in.size()), in);
}

TEST(PPMCompressor, FailsRatherThanOverflowTheOutput) {
  const Bytes in = ProseSample(4000, 3);
  const Bytes out = Compress(in, 4);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(Compress(in, 4, out.size() - 1).empty());
  EXPECT_TRUE(Compress(in, 4, 3).empty());
  EXPECT_EQ(Compress(in, 4, out.size()), out);
  EXPECT_TRUE(Decompress(out, in.size() - 1).empty());
}

TEST(PPMCompressor, RefusesParametersTheWordCannotHold) {
  const Bytes in = ProseSample(100, 4);
  Bytes out(200);
  for (auto [order, memory] : {std::pair{0, 2}, {17, 2}, {4, 0}, {4, 257}})
    EXPECT_EQ(adl::PPMCompress(in.data(), 100, out.data(), 200, order, memory), 0) << order << " " << memory;
  EXPECT_EQ(adl::PPMCompress(in.data(), -1, out.data(), 200, 4, 2), 0);
}

TEST(PPMDecompress, RefusesAnotherVariantsWord) {
  const Bytes in = ProseSample(1000, 5);
  const Bytes good = Compress(in, 1);
  ASSERT_EQ(Decompress(good, in.size()), in);
  for (const Bytes& word : {Bytes{0x11, 0x70, 0x00, 0x00}, Bytes{0x11, 0x50, 0x00, 0x00},
                            Bytes{0x11, 0x60, 0x01, 0x00}, Bytes{0x11, 0x60, 0x00, 0x80}}) {
    Bytes other = good;
    std::copy(word.begin(), word.end(), other.begin());
    EXPECT_TRUE(Decompress(other, in.size()).empty());
  }
  EXPECT_TRUE(Decompress(Bytes{0x11, 0x60, 0x00}, in.size()).empty());
}

// Damaged streams decode to something or to nothing, but never outside the
// buffers (the sanitizers watch) and never for ever.
TEST(PPMDecompress, SurvivesMutatedAndTruncatedStreams) {
  // The smallest model memory (1 MiB) keeps each of the thousands of calls cheap.
  const Bytes in = ProseSample(3000, 6);
  Bytes good(CodecCapacity(in.size()));
  good.resize(static_cast<std::size_t>(adl::PPMCompress(in.data(), static_cast<int32_t>(in.size()), good.data(),
                                                        static_cast<int32_t>(good.size()), 3, 1)));
  ASSERT_EQ(Decompress(good, in.size()), in);

  // Every length within the word and the coder's first bytes, then every
  // few bytes (every length under ADL_SOAK): each call costs a model.
  const std::size_t stride = adl::test::SoakSize<std::size_t>(7, 1);
  for (std::size_t length = 0; length < good.size(); length += length < 16 ? 1 : stride)
    Decompress(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)), in.size());

  std::mt19937 random(99);
  const int rounds = adl::test::SoakSize(300, 2000);
  for (int round = 0; round < rounds; ++round) {
    Bytes damaged = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = 4 + random() % (damaged.size() - 4);
      damaged[at] ^= static_cast<uint8_t>(1 + random() % 255);
    }
    // Now and then another model order too (another memory size only costs time).
    if (random() % 8 == 0) damaged[0] ^= static_cast<uint8_t>(1 + random() % 15);
    if (random() % 3 == 0) damaged.resize(4 + random() % (damaged.size() - 4));
    Decompress(damaged, in.size());
  }
}

TEST(PPMCompressor, ConcurrentCallsGiveTheSameBytesAsOneThread) {
  struct Job {
    Bytes In;
    int Mode;
    Bytes Expected;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < 6; ++i) jobs.push_back({ProseSample(48 * 1024, 20 + i), 1 + i % 4, {}});
  for (Job& job : jobs) job.Expected = Compress(job.In, job.Mode);

  std::vector<int> mismatches(jobs.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < jobs.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const Job& job = jobs[(t + round) % jobs.size()];
        const Bytes out = Compress(job.In, job.Mode);
        if (out != job.Expected || Decompress(out, job.In.size()) != job.In) ++mismatches[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < jobs.size(); ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
