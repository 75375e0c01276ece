// The block stream of backups: stored form per block, round trips of the
// four codec and cipher combinations, progress and Abort, and damaged block
// headers refused before anything is allocated from them.
#include "engine/table/buffer/block_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "rtl/base/little_endian.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using Bytes = std::vector<uint8_t>;

TADLCryptoInfo Blowfish() {
  TADLCryptoInfo info;
  info.CryptoAlgorithm = craBlowfish;
  info.CryptoMode = acmCBC;
  info.Password = "backup secret";
  return info;
}

// A default-made value stands for no encryption; FourCombinationsRoundTrip relies on that when it
// expects the stored bytes to equal the plain ones.
const TADLCryptoInfo NoCipher;
constexpr int32_t Block = 1000;

Bytes Sample(std::size_t n) {
  Bytes b(n);
  // The first 15 bytes are 'a' (14 * 7 = 98), byte 15 is 15 % 13 = 2, and 'a' comes back at byte
  // 36 (252 % 251 = 1). The runs compress well, while the varying values make a misplaced block
  // show up in a comparison.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7) % 251 < 100 ? 'a' : i % 13);
  return b;
}

// Writing leaves the position at the end, so it is set back to 0 for the routine under test to
// read from the start.
void Fill(TADLMemoryStream& s, const Bytes& b) {
  s.Reset();
  s.Write(b.data(), static_cast<int64_t>(b.size()));
  s.SetPosition(0);
}

Bytes Content(TADLMemoryStream& s) { return Bytes(s.Buffer(), s.Buffer() + s.Size()); }

struct TProgressLog {
  std::vector<double> Reports;
  int AbortAfter = -1;  // reports before abort is set; -1 never
  // The returned callback holds a pointer to this log, so the log must outlive the call it is
  // passed to and must not be moved meanwhile.
  TADLProgressEvent Event() {
    return [this](TADLStream*, double percent, bool& abort) {
      Reports.push_back(percent);
      // The report is counted before the test: with AbortAfter 1 the first report gives 1 > 1 and
      // goes on, the second gives 2 > 1 and asks to stop.
      if (AbortAfter >= 0 && static_cast<int>(Reports.size()) > AbortAfter) abort = true;
    };
  }
};

Bytes Store(const TADLCryptoInfo& crypto, uint8_t algorithm, const Bytes& plain, TProgressLog* log = nullptr) {
  TADLMemoryStream source, dest;
  Fill(source, plain);
  CompressAndEncryptStream(crypto, algorithm, 1, Block, source, dest, log ? log->Event() : TADLProgressEvent());
  return Content(dest);
}

// Must be given the same cipher, algorithm and block size that Store used, since the stream is
// read back block by block with them.
Bytes Restore(const TADLCryptoInfo& crypto, uint8_t algorithm, const Bytes& stored, TProgressLog* log = nullptr) {
  TADLMemoryStream source, dest;
  Fill(source, stored);
  DecryptAndDecompressStream(crypto, algorithm, 1, Block, source, dest, log ? log->Event() : TADLProgressEvent());
  return Content(dest);
}

TEST(BlockStream, FourCombinationsRoundTrip) {
  // 3500 bytes make three full blocks and a tail of 500, which is no multiple of Blowfish's 8-byte
  // block, so the equal size checked below also covers a partial cipher block.
  Bytes plain = Sample(3500);
  struct Case {
    const char* Name;
    TADLCryptoInfo Crypto;
    uint8_t Algorithm;
  } cases[] = {{"plain", NoCipher, acaNone},
               {"compressed", NoCipher, acaZLIB},
               {"encrypted", Blowfish(), acaNone},
               {"both", Blowfish(), acaZLIB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes stored = Store(c.Crypto, c.Algorithm, plain);
    EXPECT_EQ(Restore(c.Crypto, c.Algorithm, stored), plain);
  }
  EXPECT_EQ(Store(NoCipher, acaNone, plain), plain);
  EXPECT_EQ(Store(Blowfish(), acaNone, plain).size(), plain.size());  // no header, no checksum
}

// Walks the stored stream by hand: compressed size at offset 0 of a block, uncompressed size at 4,
// the body from 8, and the next block right behind the body.
TEST(BlockStream, CompressedBlocksCarryCompressedThenUncompressedSize) {
  Bytes plain = Sample(2500);
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    TADLCryptoInfo crypto = encrypted ? Blowfish() : NoCipher;
    Bytes stored = Store(crypto, acaZLIB, plain);
    std::size_t at = 0;
    std::ptrdiff_t plainAt = 0;
    for (int32_t expectedCount : {1000, 1000, 500}) {
      int32_t compressedSize = rtl::ReadLE<int32_t>(stored, at);
      EXPECT_EQ(rtl::ReadLE<int32_t>(stored, at + 4), expectedCount);
      Bytes body(stored.begin() + static_cast<std::ptrdiff_t>(at + 8),
                 stored.begin() + static_cast<std::ptrdiff_t>(at + 8 + compressedSize));
      // The sizes were read above without decrypting, so the cipher covers only the body; each
      // body is decrypted by a call of its own.
      if (encrypted) DecryptBuffer(crypto, body.data(), compressedSize);
      Bytes restored;
      int32_t size = expectedCount;
      ASSERT_TRUE(DecompressBuffer(acaZLIB, body.data(), compressedSize, size, restored));
      EXPECT_EQ(restored, Bytes(plain.begin() + plainAt, plain.begin() + plainAt + expectedCount));
      plainAt += expectedCount;
      at += 8 + static_cast<std::size_t>(compressedSize);
    }
    // Nothing may follow the last body, neither a trailer nor padding.
    EXPECT_EQ(at, stored.size());
  }
}

TEST(BlockStream, ProgressRunsFromZeroToHundredAndAbortStopsAfterTheBlock) {
  Bytes plain = Sample(2500);
  for (uint8_t algorithm : {acaNone, acaZLIB}) {
    SCOPED_TRACE(algorithm);
    TProgressLog log;
    Bytes stored = Store(Blowfish(), algorithm, plain, &log);
    // One report at the start, one after each block (1000, 2000 and 2500 of 2500 bytes) and a
    // closing one, hence 100 twice.
    EXPECT_EQ(log.Reports, (std::vector<double>{0, 40, 80, 100, 100}));
    TProgressLog back;
    EXPECT_EQ(Restore(Blowfish(), algorithm, stored, &back), plain);
    ASSERT_GE(back.Reports.size(), 2u);
    EXPECT_EQ(back.Reports.front(), 0);
    EXPECT_EQ(back.Reports.back(), 100);

    TProgressLog aborting;
    aborting.AbortAfter = 1;  // set by the report after the first block
    // An aborted run still leaves a readable stream: the first block is complete and restores to
    // its 1000 bytes, and no closing 100 is reported.
    Bytes partial = Store(Blowfish(), algorithm, plain, &aborting);
    EXPECT_EQ(aborting.Reports, (std::vector<double>{0, 40}));
    EXPECT_EQ(Restore(Blowfish(), algorithm, partial), Bytes(plain.begin(), plain.begin() + Block));
  }
}

TEST(BlockStream, DamagedHeadersAreRefused) {
  Bytes plain = Sample(1500);
  Bytes stored = Store(NoCipher, acaZLIB, plain);
  int32_t firstCompressed = rtl::ReadLE<int32_t>(stored, 0);
  // Each case spoils one size of the first header and keeps the other valid, so the code can be
  // traced to a single check. 0x7FFFFFF0 is positive and fails only against the stream's length;
  // 999 is within the block size and fails only once the block is decompressed.
  struct Case {
    const char* Name;
    int32_t CompressedSize, UncompressedSize;
    int32_t Code;
  } cases[] = {
      {"negative compressed size", -5, 1000, 11366},
      {"zero compressed size", 0, 1000, 11366},
      {"compressed size past the end", 0x7FFFFFF0, 1000, 11367},
      {"uncompressed size above the block size", firstCompressed, Block + 1, 11366},
      {"negative uncompressed size", firstCompressed, -1, 11366},
      {"uncompressed size not what comes out", firstCompressed, 999, 11368},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes damaged = stored;
    rtl::WriteLE<int32_t>(damaged, 0, c.CompressedSize);
    rtl::WriteLE<int32_t>(damaged, 4, c.UncompressedSize);
    EXPECT_EQ(test::CodeOf([&] { Restore(NoCipher, acaZLIB, damaged); }), c.Code);
  }
  // Five bytes end inside the 8-byte header, which raises the same code as a size out of range.
  Bytes cut(stored.begin(), stored.begin() + 5);
  EXPECT_EQ(test::CodeOf([&] { Restore(NoCipher, acaZLIB, cut); }), 11366);
}

TEST(BlockStream, BlockSizeMustBePositive) {
  TADLMemoryStream source, dest;
  Fill(source, Sample(10));
  for (int32_t blockSize : {0, -1}) {
    EXPECT_EQ(test::CodeOf([&] { CompressAndEncryptStream(NoCipher, acaZLIB, 1, blockSize, source, dest, {}); }), 10418);
    // The source holds plain sample bytes, not a stored stream, so getting 10419 shows that the
    // block size is refused before the content matters.
    EXPECT_EQ(test::CodeOf([&] { DecryptAndDecompressStream(NoCipher, acaZLIB, 1, blockSize, source, dest, {}); }), 10419);
  }
}

}  // namespace
}  // namespace adl
