// The stream and file operations of the hashes, the random generators and the
// protection chain.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/crypto/base/exceptions.h"
#include "support/crypto_test_util.h"
#include "engine/crypto/hash/ripemd.h"
#include "engine/crypto/random/lfsr_random.h"
#include "rtl/stream/file_stream.h"
#include "rtl/stream/memory_stream.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using crypto_test::Bytes;
using crypto_test::Counting;

// Copies the text into a stream of its own, so a test may change the stream and still compare with
// the original string.
rtl::TMemoryStream StreamOf(std::string_view bytes) {
  rtl::TMemoryStream s;
  s.AdoptBuffer(Bytes(bytes.begin(), bytes.end()));
  return s;
}

// Reads the stream's memory directly, so the result is the whole content wherever the position
// stands, and the position does not move.
std::string Content(rtl::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

std::string CountingText(std::size_t n) {
  const Bytes b = Counting(n, 7);
  return std::string(b.begin(), b.end());
}

// Drawing advances the generator. Two generators can therefore be compared only if both have drawn
// the same amount since their states were equal.
rtl::AnsiString Draw(TRandom& r, int32_t n) {
  rtl::AnsiString out(static_cast<std::size_t>(n), '\0');
  r.Buffer(out.data(), n);
  return out;
}

// Records just the position of each report, which is enough to check how many there were and where
// the last one stood.
struct Reports : ICryptProgress {
  std::vector<int64_t> positions;
  void ReportProgress(int64_t, int64_t, int64_t pos) override { positions.push_back(pos); }
};

TEST(HashStream, EqualsOneCallAroundTheChunkLength) {
  // The chunk length is a global that other tests share, so it is put back after the loop. The
  // checks inside are EXPECT ones, which do not leave the test early.
  const int32_t saved = HashStreamBufferSize;
  HashStreamBufferSize = 100;  // rounded up to two 64-byte blocks
  const std::string data = CountingText(400);
  // The sizes lie on and around the 64-byte block and the 128-byte chunk. The largest, 395, uses
  // up the 400 bytes when starting at position 5.
  for (int64_t size : {0, 1, 63, 127, 128, 129, 256, 257, 395}) {
    SCOPED_TRACE(size);
    rtl::TMemoryStream s = StreamOf(data);
    s.SetPosition(5);
    Reports reports;
    EXPECT_EQ(THash_RipeMD256().CalcStream(s, size, TFormat_Copy(), &reports),
              THash_RipeMD256().CalcBuffer(data.data() + 5, static_cast<int32_t>(size)));
    EXPECT_EQ(s.Position(), 5 + size);
    // One report per started chunk plus one more: size 0 gives 1, size 128 gives 2, size 129 gives
    // 3, and size 395 gives 4 + 1 = 5. Positions are absolute in the stream, hence the 5 added
    // below.
    EXPECT_EQ(reports.positions.size(), static_cast<std::size_t>((size + 127) / 128 + 1));
    EXPECT_EQ(reports.positions.back(), 5 + size);
  }
  HashStreamBufferSize = saved;

  rtl::TMemoryStream s = StreamOf(data);
  s.SetPosition(50);  // a negative size means the whole stream from its start
  EXPECT_EQ(THash_RipeMD128().CalcStream(s, -1), THash_RipeMD128().CalcBinary(data));
  // Ten bytes remain but 20 are asked for. A size that is given must be available in full, or the
  // call fails instead of hashing what is there.
  s.SetPosition(390);
  EXPECT_THROW(THash_RipeMD128().CalcStream(s, 20), rtl::EReadError);
}

TEST(HashStream, FileDigestEqualsTheBytes) {
  TempDir dir;
  const std::string data = CountingText(20000);
  WriteFileBytes(dir.File("data"), data);
  EXPECT_EQ(THash_RipeMD128().CalcFile(dir.File("data"), TFormat_HEX()),
            THash_RipeMD128().CalcBinary(data, TFormat_HEX()));
  EXPECT_THROW(THash_RipeMD128().CalcFile(dir.File("missing")), rtl::EFOpenError);
}

TEST(RandomStream, SavedStateLoadsBackAndContinues) {
  TRandom_LFSR a("some password", 2032, false);
  // Drawing first moves the generator away from its seeded state, so a load that merely seeded
  // again would not match.
  Draw(a, 41);
  rtl::TMemoryStream s;
  a.SaveToStream(s);
  const std::string framed = Content(s);
  // "LFSR", the length of the rest in hex, CR LF, lines of 64 characters.
  ASSERT_GT(framed.size(), 10u);
  EXPECT_EQ(framed.substr(0, 4), "LFSR");
  // The ten leading bytes are four of name, four hex digits and CR LF; the length counts what
  // follows them. The first full line therefore ends at 10 + 64 = 74, where the next line break
  // stands.
  EXPECT_EQ(std::stoul(framed.substr(4, 4), nullptr, 16), framed.size() - 10);
  EXPECT_EQ(framed.substr(8, 2), "\r\n");
  EXPECT_EQ(framed.substr(74, 2), "\r\n");

  // Seed and size differ from those of the saved generator, so equal output can come only from the
  // loaded state, which must bring its size along.
  TRandom_LFSR b("other", 128, false);
  s.SetPosition(0);
  b.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(b.Count(), a.Count());
  EXPECT_EQ(Draw(b, 300), Draw(a, 300));

  TempDir dir;
  TRandom lcg("lcg", 32, false);
  Draw(lcg, 3);
  lcg.SaveToFile(dir.File("state"));
  EXPECT_EQ(ReadFileBytes(dir.File("state")).substr(0, 6), "Random");
  // The empty seed differs from the original too. The file has to restore the state reached after
  // three bytes were drawn.
  TRandom copy("", 32, false);
  copy.LoadFromFile(dir.File("state"));
  EXPECT_EQ(Draw(copy, 20), Draw(lcg, 20));
}

TEST(RandomStream, DamagedStreamsAreRefusedAndChangeNothing) {
  TRandom_LFSR a("some password", 96, false);
  rtl::TMemoryStream saved;
  a.SaveToStream(saved);
  const std::string framed = Content(saved);
  rtl::TMemoryStream foreign;
  TRandom("x", 32, false).SaveToStream(foreign);

  enum TRefusal { rfInvalid, rfFormat, rfAbort };
  // The exception tells how far loading got: EAbort when the class name does not match, ERandom
  // when the length is unusable or exceeds the data, and EStringFormat when the text cannot be
  // decoded.
  const std::pair<std::string, TRefusal> cases[] = {
      {framed.substr(0, framed.size() - 10), rfInvalid},           // truncated text
      {framed.substr(0, 6), rfInvalid},                            // truncated length
      {"LFSRFFFF" + framed.substr(8), rfInvalid},                  // length beyond the end
      {"LFSRzz12" + framed.substr(8), rfInvalid},                  // length not hexadecimal
      {framed.substr(0, 20) + "!" + framed.substr(21), rfFormat},  // not Base64
      {"LF", rfAbort},                                             // no whole name
      {Content(foreign), rfAbort},                                 // another class
  };
  // One generator goes through all the refused loads, so a state changed by any of them would show
  // in the comparison at the end.
  TRandom_LFSR b("other", 128, false);
  for (const auto& [bytes, refusal] : cases) {
    SCOPED_TRACE(bytes.substr(0, 10));
    rtl::TMemoryStream s = StreamOf(bytes);
    switch (refusal) {
      case rfInvalid: EXPECT_THROW(b.LoadFromStream(s), ERandom); break;
      case rfFormat: EXPECT_THROW(b.LoadFromStream(s), EStringFormat); break;
      case rfAbort: EXPECT_THROW(b.LoadFromStream(s), rtl::EAbort); break;
    }
  }
  // Built with the same arguments as the generator that refused the streams and not drawn from
  // either, so the two sequences must agree from their first byte.
  TRandom_LFSR twin("other", 128, false);
  EXPECT_EQ(b.Size(), 128);
  EXPECT_EQ(Draw(b, 50), Draw(twin, 50));
}

TEST(ProtectionStream, CodesInChunksWithProgressAndBackInPlace) {
  std::vector<std::pair<int64_t, int64_t>> reports;
  // The handler captures a local vector by reference, so it has to be removed once the coding is
  // done.
  SetProtectionProgress([&](TProtection&, int64_t current, int64_t maximal) {
    reports.emplace_back(current, maximal);
  });
  const std::string plain = CountingText(10000);
  TRandom_LFSR coder("key", 128, false);
  rtl::TMemoryStream source = StreamOf(plain), coded;
  coder.CodeStream(source, &coded, paEncode, -1);
  SetProtectionProgress(nullptr);
  using Report = std::pair<int64_t, int64_t>;
  // A report comes before each chunk of 4096 bytes, at 0, 4096 and 8192. The last chunk has 1808
  // bytes; a report at the full size and a closing pair of zeros follow.
  EXPECT_EQ(reports, (std::vector<Report>{
                         {0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}}));
  // One keystream over all chunks: the same as coding the bytes at once.
  std::string whole = plain;
  // The same coder is used again without being given its key, so a coding call has to start the
  // keystream from its beginning. Otherwise this result would differ from the stream's.
  coder.CodeBytes(whole.data(), static_cast<int32_t>(whole.size()), paEncode);
  EXPECT_EQ(Content(coded), whole);

  // Coding left the position at the end of the stream. In-place decoding starts at the current
  // position, so it has to be moved back first.
  coded.SetPosition(0);
  coder.CodeStream(coded, nullptr, paDecode, 1 << 20);  // in place; stops at the end
  EXPECT_EQ(Content(coded), plain);
}

TEST(ProtectionStream, FilesCodeIntoAnotherFileOrInPlace) {
  TempDir dir;
  const std::string plain = CountingText(9000);
  WriteFileBytes(dir.File("plain"), plain);
  TRandom_LFSR coder("key", 128, false);
  // The two names differ only in case and must be two files, which requires a case-sensitive file
  // system. The source has to stay unchanged.
  coder.CodeFile(dir.File("plain"), dir.File("Plain"), paEncode);  // another file here
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), plain);
  const std::string coded = ReadFileBytes(dir.File("Plain"));
  EXPECT_EQ(coded.size(), plain.size());
  EXPECT_NE(coded, plain);
  // The same file by another name is coded in place, never emptied first.
  coder.CodeFile(dir.File("Plain"), dir.File("./Plain"), paDecode);
  EXPECT_EQ(ReadFileBytes(dir.File("Plain")), plain);
  // A target name of blanks counts as no target, so the source is coded in place. Key and plain
  // text are those of the first call, hence the same coded bytes.
  coder.CodeFile(dir.File("plain"), u"  ", paEncode);
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), coded);
}

}  // namespace
}  // namespace adl
