// The rules every TStream keeps, run against each stream class of the
// runtime and the engine: size and position, Seek from each origin, reads
// that stop at the end, writes that grow, SetSize. Where a class differs on
// purpose, its traits say how (the columns of the table below); tests of a
// class's own behaviour stay with the class.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/stream/chunked_memory_stream.h"
#include "engine/core/stream/file_stream.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/stream/temp_file_stream.h"
#include "engine/core/stream/temporary_stream.h"
#include "rtl/file/file_handle.h"
#include "rtl/stream/file_stream.h"
#include "rtl/stream/memory_stream.h"
#include "support/temp_dir.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using Bytes = std::vector<uint8_t>;

// What a Seek to a negative position does.
enum class NegativeSeek {
  Kept,     // taken; Read and Write then move nothing
  Refused,  // returns -1 and leaves the position
  Clamped,  // goes to 0
};

// The table. Columns:
//   ZeroFill    bytes a write beyond the end or a growing SetSize adds read 0
//   Overwrites  a write below the end replaces bytes (else it moves nothing)
//   Negative    what a negative Seek does
struct RtlMemory {
  static constexpr bool ZeroFill = true;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Kept;
  rtl::TMemoryStream S;
};

struct RtlHandle {
  static constexpr bool ZeroFill = true;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Refused;
  TempDir Dir;
  rtl::TFileHandle Handle{Dir.File("handle.bin"), rtl::TFileMode{rtl::faReadWrite, rtl::fsDenyNone, rtl::fcCreateNew}};
  rtl::THandleStream S{Handle};
};

struct RtlFile {
  static constexpr bool ZeroFill = true;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Refused;
  TempDir Dir;
  rtl::TFileStream S{Dir.File("file.bin"), rtl::fmCreate};
};

// The engine's memory stream leaves grown bytes as the block had them.
struct EngineMemory {
  static constexpr bool ZeroFill = false;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Kept;
  TADLMemoryStream S;
};

// Chunks of 16 bytes, so that the contract's reads and writes cross them.
struct EngineChunkedMemory {
  static constexpr bool ZeroFill = false;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Kept;
  TADLChunkedMemoryStream S{16};
};

struct EngineFile {
  static constexpr bool ZeroFill = true;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Refused;
  TempDir Dir;
  TADLFileStream S{Dir.File("engine.bin"), rtl::fmCreate};
};

struct EngineTempFile {
  static constexpr bool ZeroFill = true;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Kept;
  TADLTempFileStream S;
};

// In memory throughout (the engine memory stream's rules) ...
struct TemporaryInMemory {
  static constexpr bool ZeroFill = false;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Kept;
  TADLTemporaryStream S;
};

// ... and moved to its file by the first SetSize past a tiny limit, which
// the contract's content survives.
struct TemporaryMovedToFile {
  static constexpr bool ZeroFill = false;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Kept;
  TemporaryMovedToFile() { S.SetMemoryLimit(16); }
  TADLTemporaryStream S;
};

TADLBLOBDescriptor NewBLOB(uint8_t algorithm, uint8_t mode, int32_t blockSize) {
  TADLBLOBDescriptor descriptor;
  descriptor.CompressionAlgorithm = algorithm;
  descriptor.CompressionMode = mode;
  descriptor.BlockSize = blockSize;
  return descriptor;
}

// Blocks of 16 bytes, so that the contract's writes cross blocks. Only
// appending adds bytes.
struct ZLIBBlocks {
  static constexpr bool ZeroFill = true;
  static constexpr bool Overwrites = false;
  static constexpr NegativeSeek Negative = NegativeSeek::Clamped;
  TADLMemoryStream Host;
  TADLCompressedBLOBStream S{Host, NewBLOB(acaZLIB, 1, 16), true, false};
};

// Raw in its host: the host's rules, but no position before its start.
struct UncompressedBLOB {
  static constexpr bool ZeroFill = false;
  static constexpr bool Overwrites = true;
  static constexpr NegativeSeek Negative = NegativeSeek::Clamped;
  TADLMemoryStream Host;
  TADLCompressedBLOBStream S{Host, NewBLOB(acaNone, 0, 0), true, false};
};

template <typename Subject>
class StreamContract : public ::testing::Test {
protected:
  rtl::TStream& Stream() { return FSubject.S; }
  // The stream holding FData, written in two calls; position at the end.
  void Fill() {
    Stream().WriteBuffer(FData.data(), 60);
    Stream().WriteBuffer(FData.data() + 60, 40);
  }
  Bytes ReadAt(int64_t position, int64_t count) {
    Stream().SetPosition(position);
    Bytes bytes(static_cast<std::size_t>(count));
    bytes.resize(static_cast<std::size_t>(Stream().Read(bytes.data(), count)));
    return bytes;
  }
  Bytes Data(int64_t from, int64_t to) const { return Bytes(FData.begin() + from, FData.begin() + to); }

  Subject FSubject;
  const Bytes FData = test::NoiseBytes(100, 5);
};

using Streams = ::testing::Types<RtlMemory, RtlHandle, RtlFile, EngineMemory, EngineChunkedMemory, EngineFile, EngineTempFile,
                                 TemporaryInMemory, TemporaryMovedToFile, ZLIBBlocks, UncompressedBLOB>;
TYPED_TEST_SUITE(StreamContract, Streams);

TYPED_TEST(StreamContract, WritesGrowAndReadsStopAtTheEnd) {
  rtl::TStream& s = this->Stream();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  uint8_t buffer[200];
  EXPECT_EQ(s.Read(buffer, 10), 0);
  this->Fill();
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(s.Position(), 100);
  EXPECT_EQ(this->ReadAt(0, 100), this->FData);
  EXPECT_EQ(s.Position(), 100);
  EXPECT_EQ(this->ReadAt(90, 200), this->Data(90, 100));
  EXPECT_EQ(s.Position(), 100);
  EXPECT_EQ(s.Read(buffer, 10), 0);
  s.SetPosition(95);
  EXPECT_THROW(s.ReadBuffer(buffer, 10), rtl::EReadError);
}

TYPED_TEST(StreamContract, SeekFromEachOrigin) {
  rtl::TStream& s = this->Stream();
  this->Fill();
  EXPECT_EQ(s.Seek(10, rtl::soBeginning), 10);
  EXPECT_EQ(s.Seek(5, rtl::soCurrent), 15);
  EXPECT_EQ(s.Seek(-20, rtl::soEnd), 80);
  EXPECT_EQ(s.Position(), 80);
  // Beyond the end is a position like any other until something is written.
  EXPECT_EQ(s.Seek(50, rtl::soEnd), 150);
  uint8_t buffer[10];
  EXPECT_EQ(s.Read(buffer, 10), 0);
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(s.Position(), 150);
}

TYPED_TEST(StreamContract, ANegativeSeek) {
  rtl::TStream& s = this->Stream();
  this->Fill();
  s.SetPosition(30);
  int64_t result = s.Seek(-40, rtl::soCurrent);
  uint8_t buffer[10];
  switch (TypeParam::Negative) {
    case NegativeSeek::Kept:
      EXPECT_EQ(result, -10);
      EXPECT_EQ(s.Position(), -10);
      EXPECT_EQ(s.Read(buffer, 10), 0);
      EXPECT_EQ(s.Write("x", 1), 0);
      break;
    case NegativeSeek::Refused:
      EXPECT_EQ(result, -1);
      EXPECT_EQ(s.Position(), 30);
      break;
    case NegativeSeek::Clamped:
      EXPECT_EQ(result, 0);
      EXPECT_EQ(s.Position(), 0);
      break;
  }
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(this->ReadAt(0, 100), this->FData);
}

TYPED_TEST(StreamContract, AWriteBelowTheEnd) {
  rtl::TStream& s = this->Stream();
  this->Fill();
  s.SetPosition(10);
  Bytes expected = this->FData;
  if (TypeParam::Overwrites) {
    EXPECT_EQ(s.Write("XY", 2), 2);
    EXPECT_EQ(s.Position(), 12);
    expected[10] = 'X';
    expected[11] = 'Y';
  } else {
    EXPECT_EQ(s.Write("XY", 2), 0);
    EXPECT_THROW(s.WriteBuffer("XY", 2), rtl::EWriteError);
  }
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(this->ReadAt(0, 100), expected);
}

TYPED_TEST(StreamContract, AWriteBeyondTheEndLeavesAGap) {
  rtl::TStream& s = this->Stream();
  this->Fill();
  s.SetPosition(110);
  s.WriteBuffer("z", 1);
  EXPECT_EQ(s.Size(), 111);
  EXPECT_EQ(s.Position(), 111);
  Bytes content = this->ReadAt(0, 111);
  EXPECT_EQ(Bytes(content.begin(), content.begin() + 100), this->FData);
  EXPECT_EQ(content[110], 'z');
  if (TypeParam::ZeroFill) {
    EXPECT_EQ(Bytes(content.begin() + 100, content.begin() + 110), Bytes(10, 0));
  }
  // Bytes cut off before do not come back in a gap either.
  s.SetSize(50);
  s.SetPosition(70);
  s.WriteBuffer("w", 1);
  content = this->ReadAt(0, 71);
  ASSERT_EQ(content.size(), 71u);
  EXPECT_EQ(Bytes(content.begin(), content.begin() + 50), this->Data(0, 50));
  EXPECT_EQ(content[70], 'w');
  if (TypeParam::ZeroFill) {
    EXPECT_EQ(Bytes(content.begin() + 50, content.begin() + 70), Bytes(20, 0));
  }
}

TYPED_TEST(StreamContract, SetSize) {
  rtl::TStream& s = this->Stream();
  this->Fill();
  // Shrinking moves a position beyond the new end to it, and keeps one inside.
  s.SetPosition(80);
  s.SetSize(50);
  EXPECT_EQ(s.Size(), 50);
  EXPECT_EQ(s.Position(), 50);
  s.SetPosition(20);
  s.SetSize(40);
  EXPECT_EQ(s.Position(), 20);
  // Growing keeps the position; bytes cut off before do not come back.
  s.SetSize(120);
  EXPECT_EQ(s.Size(), 120);
  EXPECT_EQ(s.Position(), 20);
  Bytes content = this->ReadAt(0, 120);
  ASSERT_EQ(content.size(), 120u);
  EXPECT_EQ(Bytes(content.begin(), content.begin() + 40), this->Data(0, 40));
  if (TypeParam::ZeroFill) {
    EXPECT_EQ(Bytes(content.begin() + 40, content.end()), Bytes(80, 0));
  }
  s.SetSize(0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

}  // namespace
