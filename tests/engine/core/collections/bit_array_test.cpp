#include "engine/core/collections/bit_array.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "support/raised_error.h"
#include "support/test_streams.h"
#include "engine/core/system/memory_manager.h"
#include "rtl/base/system.h"

namespace {

using namespace adl;
using test::CodeOf;

TADLBitsArray* WithBits(TADLBitsArray& bits, int32_t size, std::initializer_list<int32_t> set) {
  bits.SetSize(size);
  bits.CheckInvariants();
  for (int32_t n : set) {
    bits.SetBit(n, true);
    bits.CheckInvariants();
  }
  return &bits;
}

TEST(BitsArray, SetAndCount) {
  TADLBitsArray bits;
  WithBits(bits, 10, {3});
  EXPECT_EQ(EngineMemoryManager->GetMemoryBufferSize(nullptr), 0);
  bits.SetBit(3, true);
  bits.CheckInvariants();
  EXPECT_EQ(bits.NonZeroBitCount(), 1);
  EXPECT_TRUE(bits.GetBit(3));
  EXPECT_FALSE(bits.GetBit(4));
  bits.SetBit(3, false);
  bits.CheckInvariants();
  bits.SetBit(3, false);
  bits.CheckInvariants();
  EXPECT_EQ(bits.NonZeroBitCount(), 0);
  EXPECT_EQ(CodeOf([&] { bits.GetBit(10); }), 10394);
  EXPECT_EQ(CodeOf([&] { bits.SetBit(10, true); }), 10395);
  EXPECT_EQ(CodeOf([&] { bits.GetBit(-1); }), 10394);
  bits.CheckInvariants();
}

TEST(BitsArray, RankAndSelect) {
  TADLBitsArray bits;
  WithBits(bits, 12, {1, 4, 9});
  EXPECT_EQ(bits.GetBitNoByBitPosition(0), 1);
  EXPECT_EQ(bits.GetBitNoByBitPosition(1), 4);
  EXPECT_EQ(bits.GetBitNoByBitPosition(2), 9);
  EXPECT_EQ(bits.GetBitPositionByBitNo(4), 1);
  EXPECT_EQ(bits.GetBitPositionByBitNo(0), 0);
  EXPECT_EQ(bits.GetBitPositionByBitNo(9), 2);
  EXPECT_EQ(bits.GetBitPositionByBitNo(11), 2);
  EXPECT_EQ(CodeOf([&] { bits.GetBitNoByBitPosition(3); }), 10428);
  EXPECT_EQ(CodeOf([&] { bits.GetBitPositionByBitNo(12); }), 10429);

  bits.SetAllBits();
  bits.CheckInvariants();
  EXPECT_EQ(bits.NonZeroBitCount(), 12);
  for (int32_t k = 0; k < 12; ++k) {
    EXPECT_EQ(bits.GetBitNoByBitPosition(k), k);
    EXPECT_EQ(bits.GetBitPositionByBitNo(k), k);
  }
}

TEST(BitsArray, RankAndSelectAgreeWithAScan) {
  rtl::RandSeed(3);
  TADLBitsArray bits;
  bits.SetSize(1000);
  std::vector<int32_t> set;
  for (int32_t n = 0; n < 1000; ++n) {
    if (rtl::Random(3) == 0) {
      bits.SetBit(n, true);
      set.push_back(n);
      bits.CheckInvariants();
    }
  }
  ASSERT_EQ(bits.NonZeroBitCount(), static_cast<int32_t>(set.size()));
  for (std::size_t k = 0; k < set.size(); ++k) {
    ASSERT_EQ(bits.GetBitNoByBitPosition(static_cast<int32_t>(k)), set[k]);
    ASSERT_EQ(bits.GetBitPositionByBitNo(set[k]), static_cast<int32_t>(k));
  }
}

TEST(BitsArray, Find) {
  TADLBitsArray bits;
  int32_t bitNo = -7;
  EXPECT_FALSE(bits.Find(true, bitNo));
  EXPECT_EQ(bitNo, -7);
  WithBits(bits, 20, {17});
  EXPECT_TRUE(bits.Find(true, bitNo));
  EXPECT_EQ(bitNo, 17);
  EXPECT_TRUE(bits.Find(false, bitNo));
  EXPECT_EQ(bitNo, 0);
  bits.SetAllBits();
  bits.CheckInvariants();
  EXPECT_FALSE(bits.Find(false, bitNo));
  bits.SetBit(19, false);
  bits.CheckInvariants();
  EXPECT_TRUE(bits.Find(false, bitNo));
  EXPECT_EQ(bitNo, 19);
}

TEST(BitsArray, ResizingKeepsTheCountTrue) {
  TADLBitsArray bits;
  bits.SetSize(12);
  bits.SetAllBits();
  bits.SetSize(10);
  bits.CheckInvariants();
  EXPECT_EQ(bits.NonZeroBitCount(), 10);
  // Growing brings back no stale bits: from SetAllBits' padding nor from
  // the bits cut off before.
  bits.SetSize(30);
  bits.CheckInvariants();
  EXPECT_EQ(bits.NonZeroBitCount(), 10);
  for (int32_t n = 10; n < 30; ++n) EXPECT_FALSE(bits.GetBit(n)) << n;
  int32_t bitNo = 0;
  ASSERT_TRUE(bits.Find(false, bitNo));
  EXPECT_EQ(bitNo, 10);
  bits.SetSize(0);
  bits.CheckInvariants();
  EXPECT_EQ(bits.NonZeroBitCount(), 0);
  EXPECT_EQ(bits.Size(), 0);
}

TEST(BitsArray, StoredForm) {
  TADLBitsArray bits;
  WithBits(bits, 12, {1, 4, 9});
  std::vector<uint8_t> bytes;
  bits.SaveToBytes(bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{12, 0, 0, 0, 3, 0, 0, 0, 0x12, 0x02}));

  TADLBitsArray loaded;
  EXPECT_EQ(loaded.LoadFromBytes(bytes), 10u);
  loaded.CheckInvariants();
  EXPECT_EQ(loaded.Size(), 12);
  EXPECT_EQ(loaded.NonZeroBitCount(), 3);
  EXPECT_EQ(loaded.GetBitNoByBitPosition(2), 9);

  TADLBitsArray empty;
  bytes.clear();
  empty.SaveToBytes(bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>(8, 0)));

  const std::vector<uint8_t> form = {12, 0, 0, 0, 3, 0, 0, 0, 0x12, 0x02};
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(std::span(form).first(3)); }), 10401);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(std::span(form).first(6)); }), 10426);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(std::span(form).first(9)); }), 10402);
  // A huge count with no bytes behind it fails before anything is allocated.
  const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(huge); }), 10402);
  EXPECT_EQ(loaded.Size(), 12);
  loaded.CheckInvariants();

  // Padding bits in a stored form do not come in; SetAllBits stores none.
  const std::vector<uint8_t> padded = {12, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0xFF};
  loaded.LoadFromBytes(padded);
  loaded.CheckInvariants();
  loaded.SetSize(16);
  loaded.CheckInvariants();
  EXPECT_FALSE(loaded.GetBit(12));
  loaded.SetSize(12);
  loaded.SetAllBits();
  bytes.clear();
  loaded.SaveToBytes(bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{12, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0x0F}));

  // A set-bit count out of step with the bits is refused and the array kept:
  // clearing a bit under a count too low would later run the count negative.
  for (const std::vector<uint8_t>& miscounted :
       {std::vector<uint8_t>{12, 0, 0, 0, 2, 0, 0, 0, 0x12, 0x02}, std::vector<uint8_t>{12, 0, 0, 0, 4, 0, 0, 0, 0x12, 0x02},
        std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0}, std::vector<uint8_t>{0xF6, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}}) {
    EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(miscounted); }), 10426);
    EXPECT_EQ(loaded.Size(), 12);
    EXPECT_EQ(loaded.NonZeroBitCount(), 12);
    loaded.CheckInvariants();
  }
}

TEST(BitsArray, StreamForm) {
  TADLBitsArray bits;
  WithBits(bits, 12, {1, 4, 9});
  TADLMemoryStream stream;
  stream.WriteBuffer("x", 1);
  bits.SaveToStream(stream);
  EXPECT_EQ(test::Content(stream), (std::vector<uint8_t>{'x', 12, 0, 0, 0, 3, 0, 0, 0, 0x12, 0x02}));
  stream.SetPosition(1);
  TADLBitsArray loaded;
  loaded.LoadFromStream(stream);
  loaded.CheckInvariants();
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(loaded.NonZeroBitCount(), 3);
  EXPECT_TRUE(loaded.GetBit(9));

  // Short streams fail at the field they end in; a huge count with nothing
  // behind it fails before anything is allocated.
  const std::vector<uint8_t> form = {12, 0, 0, 0, 3, 0, 0, 0, 0x12, 0x02};
  const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1};
  struct Case {
    std::vector<uint8_t> Bytes;
    int32_t Code;
  };
  for (const Case& c : {Case{{form.begin(), form.begin() + 3}, 10401}, Case{{form.begin(), form.begin() + 6}, 10426},
                        Case{{form.begin(), form.begin() + 9}, 10402}, Case{huge, 10402}}) {
    TADLMemoryStream source;
    source.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    source.SetPosition(0);
    EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(source); }), c.Code);
  }
  EXPECT_EQ(loaded.Size(), 12);
  test::TCappedStream full(5);
  EXPECT_EQ(CodeOf([&] { bits.SaveToStream(full); }), 10427);
}

}  // namespace
