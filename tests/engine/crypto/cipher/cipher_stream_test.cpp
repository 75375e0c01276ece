// The cipher's stream and file operations: chunked exactly as one call, with
// progress reports and failures of the stream passed on.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/crypto/cipher/twofish.h"
#include "support/crypto_test_util.h"
#include "rtl/stream/memory_stream.h"
#include "support/temp_dir.h"

namespace {

using namespace adl;
using crypto_test::Bytes;
using crypto_test::Counting;

// Runs Twofish over memory streams and files and compares the output with a single in-memory call,
// the expected progress calls or the original bytes. Data goes from a filled source stream through
// the cipher into an empty destination, which is then read back whole. The chunk length is a
// global, so tests that change it hold a guard object that puts it back. The cipher is keyed again
// before each new message.
struct Reports : ICryptProgress {
  std::vector<std::tuple<int64_t, int64_t, int64_t>> calls;
  void ReportProgress(int64_t min, int64_t max, int64_t pos) override { calls.emplace_back(min, max, pos); }
};

// Sets the chunk length for one test.
class ChunkLength {
public:
  explicit ChunkLength(int32_t value) : FSaved(CipherStreamBufferSize) { CipherStreamBufferSize = value; }
  ~ChunkLength() { CipherStreamBufferSize = FSaved; }

private:
  int32_t FSaved;
};

// An earlier message may have ended in a partial block, after which the cipher refuses more data;
// keying again starts a fresh one.
void Keyed(TCryptCipher& c) {
  c.Init("stream key", "");
  c.SetMode(cmCTSx);
}

rtl::TMemoryStream StreamOf(const Bytes& bytes) {
  rtl::TMemoryStream s;
  s.AdoptBuffer(bytes);
  return s;
}

Bytes Content(rtl::TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

TEST(CipherStream, ChunksCodeAsOneCall) {
  const ChunkLength chunk(20);  // rounded up to 32 bytes, two Twofish blocks
  const Bytes plain = Counting(100);
  TCipher_Twofish c;
  Keyed(c);
  const Bytes expected = crypto_test::Code(c, Bytes(plain.begin() + 3, plain.end()));

  rtl::TMemoryStream source = StreamOf(plain), dest;
  source.SetPosition(3);
  Reports reports;
  Keyed(c);
  c.EncodeStream(source, dest, -1, &reports);
  EXPECT_EQ(Content(dest), expected);
  using Call = std::tuple<int64_t, int64_t, int64_t>;
  // The 97 bytes from offset 3 make three chunks of 32 and one of 1. Positions are those of the
  // source stream, and the start is reported before any chunk.
  EXPECT_EQ(reports.calls,
            (std::vector<Call>{{3, 100, 3}, {3, 100, 35}, {3, 100, 67}, {3, 100, 99}, {3, 100, 100}}));

  rtl::TMemoryStream encrypted = StreamOf(expected), decrypted;
  Keyed(c);
  c.DecodeStream(encrypted, decrypted, -1);
  EXPECT_EQ(Content(decrypted), Bytes(plain.begin() + 3, plain.end()));
}

TEST(CipherStream, ChunkLengthBelowOneMeansTheDefault) {
  const ChunkLength chunk(0);
  rtl::TMemoryStream source = StreamOf(Counting(40)), dest;
  TCipher_Twofish c;
  Keyed(c);
  c.EncodeStream(source, dest, 40);
  // The default is written back to the global itself, not just used for the call.
  EXPECT_EQ(CipherStreamBufferSize, 8192);
}

TEST(CipherStream, ShortSourceFailsAndStillReportsTheEnd) {
  rtl::TMemoryStream source = StreamOf(Counting(10)), dest;
  Reports reports;
  TCipher_Twofish c;
  Keyed(c);
  EXPECT_THROW(c.EncodeStream(source, dest, 50, &reports), rtl::EReadError);
  // The source holds 10 of the 50 bytes asked for, yet the last position reported is 0 + 50.
  ASSERT_FALSE(reports.calls.empty());
  EXPECT_EQ(std::get<2>(reports.calls.back()), 50);
}

TEST(CipherStream, FilesRoundTrip) {
  TempDir dir;
  // 5000 bytes are 312 blocks and 8 bytes over, so the equal sizes below show that no padding is
  // added.
  const std::string plain(5000, 'x');
  WriteFileBytes(dir.File("plain"), plain);
  TCipher_Twofish c;
  Keyed(c);
  c.EncodeFile(dir.File("plain"), dir.File("encrypted"));
  const std::string encrypted = ReadFileBytes(dir.File("encrypted"));
  EXPECT_EQ(encrypted.size(), plain.size());
  EXPECT_NE(encrypted, plain);
  Keyed(c);
  c.DecodeFile(dir.File("encrypted"), dir.File("decrypted"));
  EXPECT_EQ(ReadFileBytes(dir.File("decrypted")), plain);
}

}  // namespace
