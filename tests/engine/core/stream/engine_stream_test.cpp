// The bulk copies every engine stream inherits.
#include "engine/core/stream/engine_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using test::CodeOf;
using test::Content;
using Bytes = std::vector<uint8_t>;

class BulkCopy : public ::testing::Test {
protected:
  void SetUp() override {
    FData = test::NoiseBytes(250);
    FSource.WriteBuffer(FData.data(), 250);
    // A position in the middle shows that a full copy starts at the beginning regardless, and that
    // the position is put back afterwards.
    FSource.SetPosition(17);
    FSource.SetBlockSize(100);
  }
  // Records every progress report; asks to stop at report number stopAt.
  void WatchProgress(TADLStream& stream, int stopAt = -1) {
    stream.SetOnProgress([this, stopAt](TADLStream*, double percent, bool& abort) {
      FReports.push_back(percent);
      // The size is taken after the report was added, so stopAt counts from 0. The default of -1
      // would need an empty list here and so never stops.
      if (static_cast<int>(FReports.size()) == stopAt + 1) abort = true;
    });
  }

  Bytes FData;
  TADLMemoryStream FSource;
  std::vector<double> FReports;
};

TEST_F(BulkCopy, SaveToStreamCopiesEverythingInChunks) {
  TADLMemoryStream target;
  target.WriteBuffer("head", 4);
  WatchProgress(FSource);
  FSource.SaveToStream(target);
  Bytes expected = {'h', 'e', 'a', 'd'};
  expected.insert(expected.end(), FData.begin(), FData.end());
  EXPECT_EQ(Content(target), expected);
  EXPECT_EQ(FSource.Position(), 17);
  EXPECT_EQ(target.Position(), 4);
  // 250 bytes in blocks of 100 give 0 at the start, then 40, 80 and 100 after the chunks, and a
  // closing 100.
  EXPECT_EQ(FReports, (std::vector<double>{0, 40, 80, 100, 100}));
}

// The stop is requested at the opening report of 0, yet it takes effect after the first chunk,
// which is still copied and reported as 40.
TEST_F(BulkCopy, StoppingAtTheFirstReportCopiesOneChunk) {
  TADLMemoryStream target;
  WatchProgress(FSource, 0);
  FSource.SaveToStream(target);
  EXPECT_EQ(target.Size(), 100);
  EXPECT_EQ(FReports, (std::vector<double>{0, 40}));
}

TEST_F(BulkCopy, LoadFromStreamWithPositionReplacesTheContent) {
  TADLMemoryStream target;
  target.WriteBuffer("old content", 11);
  target.SetBlockSize(64);
  WatchProgress(target);
  target.LoadFromStreamWithPosition(FSource, 50, 150);
  EXPECT_EQ(Content(target), Bytes(FData.begin() + 50, FData.begin() + 200));
  EXPECT_EQ(FSource.Position(), 17);
  EXPECT_EQ(target.Position(), 11);
  ASSERT_EQ(FReports.size(), 5u);
  // Progress is measured by the place in the whole source: the first block of 64 from position 50
  // ends at 114 of 250. The last ends at 200, which is 80 percent.
  EXPECT_DOUBLE_EQ(FReports[1], 114.0 / 250 * 100);
  EXPECT_DOUBLE_EQ(FReports[3], 80);

  // All 250 bytes arrive although the source still stands at 17.
  target.LoadFromStream(FSource);
  EXPECT_EQ(Content(target), FData);
}

TEST_F(BulkCopy, FailuresKeepThePositions) {
  test::TCappedStream small(120);
  small.WriteBuffer("ab", 2);
  // The target already holds 2 bytes, so the first chunk brings it to 102 and the second finds
  // room for just 18. The bytes written so far stay, while both positions go back.
  EXPECT_EQ(CodeOf([&] { FSource.SaveToStream(small); }), 10147);
  EXPECT_EQ(small.Position(), 2);
  EXPECT_EQ(small.Size(), 120);
  EXPECT_EQ(FSource.Position(), 17);

  TADLMemoryStream target;
  // The range would end at 300, beyond the 250 bytes of the source.
  EXPECT_EQ(CodeOf([&] { target.LoadFromStreamWithPosition(FSource, 200, 100); }), 10148);
  EXPECT_EQ(FSource.Position(), 17);

  // A copy in blocks of zero bytes would never advance, so it is refused, with separate codes for
  // saving and loading.
  FSource.SetBlockSize(0);
  target.SetBlockSize(0);
  EXPECT_EQ(CodeOf([&] { FSource.SaveToStream(target); }), 10418);
  EXPECT_EQ(CodeOf([&] { target.LoadFromStream(FSource); }), 10419);
}

TEST_F(BulkCopy, ResetEmptiesTheStream) {
  FSource.Reset();
  EXPECT_EQ(FSource.Size(), 0);
  EXPECT_EQ(FSource.Position(), 0);
}

}  // namespace
