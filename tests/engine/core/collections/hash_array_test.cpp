#include "engine/core/collections/hash_array.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

namespace {

using namespace adl;
using test::CodeOf;

TEST(HashArray, BucketsAndDuplicates) {
  TADLHashArray hashes(0, 4, 0, 8);  // the executor's DISTINCT shape
  EXPECT_EQ(hashes.MaxKeyCount(), 255u);
  EXPECT_EQ(hashes.MaxElementCount(), 1u << 24);
  EXPECT_EQ(hashes.KeyMask(), 0xFFu);
  EXPECT_EQ(hashes.KeyMemAllocated(), 8 * 256);
  EXPECT_TRUE(hashes.Append(0x105, nullptr));
  EXPECT_FALSE(hashes.Append(0x105, nullptr));
  EXPECT_TRUE(hashes.Append(0x205, nullptr));
  EXPECT_EQ(hashes.BucketValueCount(5), 2u);
  EXPECT_EQ(hashes.BucketValueCount(1), 0u);
  EXPECT_TRUE(hashes.Append(0x101, nullptr));
  EXPECT_EQ(hashes.BucketValueCount(1), 1u);
  EXPECT_EQ(hashes.KeyElementCount(), 2u);
  EXPECT_EQ(hashes.ValueElementCount(), 3u);
  EXPECT_EQ(hashes.DataMemAllocated(), 2 * 16);
  EXPECT_EQ(hashes.TotalMemAllocated(), 8 * 256 + 2 * 16);
}

TEST(HashArray, ValueBlocksGrowByPages) {
  TADLHashArray hashes(4, 2, 8, 4);  // payload 4 bytes, 2 values a page, key bits 8..11
  EXPECT_EQ(hashes.KeyMask(), 0xF00u);
  const uint32_t payload = 0xDEADBEEF;
  for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(hashes.Append(0x300 + (i << 16), &payload)) << i;
  EXPECT_FALSE(hashes.Append(0x300 + (4u << 16), &payload));
  EXPECT_EQ(hashes.BucketValueCount(3), 5u);
  EXPECT_EQ(hashes.ReallocMemCount(), 2);
  EXPECT_EQ(hashes.DataMemAllocated(), 3 * 2 * 8);
}

TEST(HashArray, BadShapesAndDataAreRefused) {
  EXPECT_EQ(CodeOf([] { TADLHashArray(0, 4, 0, 0); }), 11662);
  EXPECT_EQ(CodeOf([] { TADLHashArray(0, 4, 0, 32); }), 11662);
  // A key reaching past bit 31.
  EXPECT_EQ(CodeOf([] { TADLHashArray(0, 4, 30, 4); }), 11662);
  // Shapes whose Append would write outside its value blocks.
  EXPECT_EQ(CodeOf([] { TADLHashArray(-1, 4, 0, 8); }), 11665);
  EXPECT_EQ(CodeOf([] { TADLHashArray(INT32_MAX, 4, 0, 8); }), 11665);
  EXPECT_EQ(CodeOf([] { TADLHashArray(0, 0, 0, 8); }), 11665);
  EXPECT_EQ(CodeOf([] { TADLHashArray(0, -3, 0, 8); }), 11665);
  EXPECT_EQ(CodeOf([] { TADLHashArray(1000, 1 << 22, 0, 8); }), 11665);
  try {
    TADLHashArray(0, 4, 0, 32);
  } catch (const EADLException& e) {
    EXPECT_EQ(e.Message(),
              u"Error setting Key, invalid KeySize = 32. KeySize should be >= 0 and < 32 - Native error: 11662");
  }
  TADLHashArray topBit(0, 4, 31, 1);
  EXPECT_EQ(topBit.KeyMask(), 0x80000000u);
  EXPECT_TRUE(topBit.Append(0x80000001, nullptr));
  EXPECT_EQ(topBit.BucketValueCount(1), 1u);

  TADLHashArray noPayload(0, 4, 0, 8);
  const uint32_t data = 1;
  EXPECT_EQ(CodeOf([&] { noPayload.Append(7, &data); }), 11665);
  EXPECT_EQ(noPayload.ValueElementCount(), 0u);
}

TEST(HashArray, AFullBucketRefusesInsteadOfSpillingIntoTheBucketBits) {
  TADLHashArray hashes(0, 256, 0, 20);  // 12 count bits: at most 4096 values a bucket
  ASSERT_EQ(hashes.MaxElementCount(), 4096u);
  // Every hash in bucket 9, so that a bucket can be filled.
  hashes.SetGetHashKeyFromHashFunction([](uint32_t, uint32_t count) { return (9u << 12) | count; });
  for (uint32_t i = 0; i < 4096; ++i) ASSERT_TRUE(hashes.Append(i, nullptr)) << i;
  try {
    hashes.Append(4096, nullptr);
    FAIL() << "bucket is full";
  } catch (const EADLException& e) {
    EXPECT_EQ(e.Message(), u"Invalid count = 4096, max count = 4096 - Native error: 11664");
  }
  EXPECT_EQ(hashes.BucketValueCount(9), 4096u);
  EXPECT_EQ(hashes.BucketValueCount(10), 0u);
  EXPECT_EQ(hashes.ValueElementCount(), 4096u);
  EXPECT_FALSE(hashes.Append(4095, nullptr));
}

TEST(HashArray, KeyArithmeticCanBeReplaced) {
  TADLHashArray hashes(0, 4, 0, 8);
  hashes.SetGetHashKeyFromHashFunction([](uint32_t hashValue, uint32_t count) {
    return ((hashValue >> 24) << 24) | count;  // bucket from the top byte
  });
  EXPECT_TRUE(hashes.Append(0x07000001, nullptr));
  EXPECT_TRUE(hashes.Append(0x07000002, nullptr));
  EXPECT_EQ(hashes.BucketValueCount(7), 2u);
  EXPECT_EQ(hashes.BucketValueCount(1), 0u);
}

}  // namespace
