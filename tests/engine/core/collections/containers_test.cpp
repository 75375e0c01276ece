#include "engine/core/collections/containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/error/exception.h"
#include "rtl/base/system.h"

namespace {

using namespace adl;

std::vector<int32_t> Values(const TADLIntegerArray& a) {
  return std::vector<int32_t>(a.Items.begin(), a.Items.begin() + a.ItemCount);
}

TEST(IntegerArray, GrowthSequence) {
  TADLIntegerArray a(0, 10, 100);
  EXPECT_EQ(a.AllocItemCount, 0);
  std::vector<int32_t> allocations;
  for (int32_t i = 0; i < 300; ++i) {
    a.Append(i);
    if (allocations.empty() || allocations.back() != a.AllocItemCount) allocations.push_back(a.AllocItemCount);
  }
  EXPECT_EQ(allocations, (std::vector<int32_t>{20, 60, 140, 240, 340}));
  EXPECT_EQ(a.Items.size(), 340u);
  EXPECT_EQ(a.ItemCount, 300);
}

TEST(IntegerArray, DeletingKeepsTheAllocationAndSetSizeShrinks) {
  TADLIntegerArray a(0, 10, 100);
  for (int32_t i = 0; i < 21; ++i) a.Append(i);
  EXPECT_EQ(a.AllocItemCount, 60);
  while (a.ItemCount > 0) a.Delete(0);
  EXPECT_EQ(a.AllocItemCount, 60);
  a.SetSize(0);
  EXPECT_EQ(a.AllocItemCount, 0);
  EXPECT_TRUE(a.Items.empty());

  // A shrink gives memory back only past the release step, which doubles.
  TADLIntegerArray b(100, 10, 100);
  EXPECT_EQ(b.AllocItemCount, 100);
  b.SetSize(95);
  EXPECT_EQ(b.AllocItemCount, 100);
  b.SetSize(80);
  EXPECT_EQ(b.AllocItemCount, 80);
  EXPECT_EQ(b.deAllocBy, 20);
  b.SetSize(65);
  EXPECT_EQ(b.AllocItemCount, 80);
}

TEST(IntegerArray, EditingOperations) {
  TADLIntegerArray a(0, 10, 100);
  for (int32_t v : {5, 7, 9}) a.Append(v);
  a.Insert(0, 1);
  a.Insert(2, 6);
  a.Insert(99, 11);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{1, 5, 6, 7, 9, 11}));
  EXPECT_EQ(a.IndexOf(7), 3);
  EXPECT_EQ(a.IndexOf(8), -1);
  EXPECT_FALSE(a.Add(7));
  EXPECT_TRUE(a.Add(8));
  a.Remove(5);
  a.Remove(42);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{1, 6, 7, 9, 11, 8}));
  EXPECT_THROW(a.Delete(6), rtl::ERangeError);
  EXPECT_THROW(a.Insert(-1, 0), rtl::ERangeError);

  a.MoveTo(0, 1);  // neighbours swap
  EXPECT_EQ(Values(a), (std::vector<int32_t>{6, 1, 7, 9, 11, 8}));
  a.MoveTo(4, 1);  // down: lands at 1
  EXPECT_EQ(Values(a), (std::vector<int32_t>{6, 11, 1, 7, 9, 8}));
  a.MoveTo(1, 5);  // up: lands at 4
  EXPECT_EQ(Values(a), (std::vector<int32_t>{6, 1, 7, 9, 11, 8}));
  std::vector<int32_t> part;
  a.CopyTo(part, 2, 3);
  EXPECT_EQ(part, (std::vector<int32_t>{7, 9, 11}));

  TADLIntegerArray copy(0, 10, 100);
  copy.Assign(a);
  EXPECT_EQ(Values(copy), Values(a));
}

TEST(Int64Array, WideValuesAndRealloc) {
  TADLInt64Array a(0, 10, 100);
  a.Append(INT64_C(1) << 40);
  a.Append(-1);
  EXPECT_EQ(a.IndexOf(INT64_C(1) << 40), 0);
  a.Realloc(2, 500);
  EXPECT_EQ(a.AllocItemCount, 500);
  EXPECT_EQ(a.AllocBy, 100);
  EXPECT_EQ(a.deAllocBy, 100);
  EXPECT_EQ(a.Items[1], -1);
  a.Realloc(2, 30);
  EXPECT_EQ(a.AllocBy, 30);
}

TEST(RecordIDArray, OrderDependsOnTheKindOfTable) {
  TADLRecordIDArray ids(0, 10, 100);
  ids.SetInMemory(true);
  EXPECT_EQ(ids.CompareRecordID({5, 1}, {5, 9}), 0);
  EXPECT_EQ(ids.CompareRecordID({-1, 1}, {5, 0}), -1);
  ids.SetInMemory(false);
  ids.SetTemporary(true);
  EXPECT_EQ(ids.CompareRecordID({9, 1}, {1, 2}), -1);
  EXPECT_EQ(ids.CompareRecordID({-1, 1}, {5, 1}), 1);  // PageNo unsigned
  ids.SetTemporary(false);
  EXPECT_EQ(ids.CompareRecordID({1, 2}, {9, 1}), -1);
  EXPECT_EQ(ids.CompareRecordID({-1, 9}, {0, 0}), -1);
  EXPECT_EQ(ids.CompareRecordID({3, 4}, {3, 4}), 0);
  EXPECT_EQ(ids.CompareRecordID({3, 5}, {3, 4}), 1);
}

TEST(RecordIDArray, SortThenFindAgreesWithALinearScan) {
  rtl::RandSeed(11);
  for (bool temporary : {false, true}) {
    for (int32_t count : {0, 1, 2, 10, 11, 12, 50, 257, 1000}) {
      TADLRecordIDArray ids(0, 10, 1000);
      ids.SetTemporary(temporary);
      std::vector<TADLRecordID> all;
      while (static_cast<int32_t>(all.size()) < count + 40) {
        TADLRecordID id{rtl::Random(200) - 20, static_cast<uint16_t>(rtl::Random(40))};
        if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
      }
      for (int32_t i = 0; i < count; ++i) ids.Append(all[i]);
      ids.SetSorted(false);
      ids.Sort();
      ASSERT_TRUE(ids.Sorted());
      for (int32_t i = 1; i < ids.ItemCount; ++i) ASSERT_LT(ids.CompareRecordID(ids.Item(i - 1), ids.Item(i)), 0);
      for (const TADLRecordID& id : all) {
        int32_t expected = -1;
        for (int32_t i = 0; i < ids.ItemCount && expected < 0; ++i)
          if (ids.Item(i) == id) expected = i;
        ASSERT_EQ(ids.FindRecordByID(id), expected) << count << " " << id.PageNo << "/" << id.PageItemNo;
      }
    }
  }
}

// The packed ids keep both fields (negative pages, the largest item number)
// through appends, inserts, deletes and the policy's growth and shrinking,
// as a plain vector of them does.
TEST(RecordIDArray, PackedIdsFollowAVectorOfThem) {
  rtl::RandSeed(35);
  TADLRecordIDArray ids(0, 2, 64);
  std::vector<TADLRecordID> model;
  const auto same = [&] {
    ASSERT_EQ(ids.ItemCount, static_cast<int32_t>(model.size()));
    ASSERT_LE(ids.ItemCount, ids.AllocItemCount);
    for (int32_t i = 0; i < ids.ItemCount; ++i) ASSERT_EQ(ids.Item(i), model[std::size_t(i)]) << i;
  };
  for (int step = 0; step < 3000; ++step) {
    const TADLRecordID id{rtl::Random(2000) - 1000, static_cast<uint16_t>(step % 7 == 0 ? 0xFFFF : rtl::Random(9))};
    const int32_t count = ids.ItemCount;
    const int32_t at = rtl::Random(count + 2);
    switch (rtl::Random(5)) {
      case 0:
      case 1: ids.Append(id); model.push_back(id); break;
      case 2:
        ids.Insert(at, id);
        model.insert(model.begin() + std::min(at, count), id);
        break;
      case 3:
        if (at < count) {
          ids.Delete(at);
          model.erase(model.begin() + at);
        } else {
          EXPECT_THROW(ids.Delete(at), rtl::ERangeError);
        }
        break;
      default:
        if (step % 50 == 0) {
          ids.SetSize(count / 2);
          model.resize(std::size_t(count / 2));
        }
    }
    same();
  }
  EXPECT_THROW(ids.Insert(-1, {}), rtl::ERangeError);
  ids.SetSize(0);
  EXPECT_EQ(ids.AllocItemCount, 0);
}

TEST(RecordIDArray, UnsortedArraysAreScanned) {
  TADLRecordIDArray ids(0, 10, 100);
  for (int32_t i = 50; i > 0; --i) ids.Append({i, 0});
  ids.SetSorted(false);
  EXPECT_EQ(ids.FindRecordByID({1, 0}), 49);
  EXPECT_EQ(ids.FindRecordByID({50, 0}), 0);
  EXPECT_EQ(ids.FindRecordByID({51, 0}), -1);
  EXPECT_EQ(ids.FindRecordByID({1, 1}), -1);
}

TEST(RecordIDArray, StoredFormIsSixBytes) {
  uint8_t bytes[6];
  rtl::TByteWriter writer(bytes);
  TADLRecordID{-2, 0x1234}.WriteTo(writer);
  const uint8_t expected[6] = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12};
  EXPECT_TRUE(std::equal(bytes, bytes + 6, expected));
  rtl::TByteReader reader(bytes);
  EXPECT_EQ(TADLRecordID::ReadFrom(reader), (TADLRecordID{-2, 0x1234}));
}

TEST(BlockHeadersArray, FindPosition) {
  TADLCompressedStreamBlockHeadersArray blocks;
  EXPECT_EQ(blocks.FindPosition(5), 0);
  for (int64_t pos : {0, 100, 200}) blocks.AppendItem({}, pos);
  EXPECT_EQ(blocks.AllocItemCount, 20);
  EXPECT_EQ(blocks.FindPosition(150), 1);
  EXPECT_EQ(blocks.FindPosition(0), 0);
  EXPECT_EQ(blocks.FindPosition(999), 2);
  EXPECT_EQ(blocks.FindPosition(-5), 0);
  EXPECT_EQ(blocks.FindPosition(100), 1);
  EXPECT_EQ(blocks.FindPosition(199), 1);
}

TEST(BlockHeadersArray, FindPositionAgreesWithAScan) {
  for (int64_t count : {1, 2, 3, 4, 7, 16, 33, 100, 1000}) {
    TADLCompressedStreamBlockHeadersArray blocks;
    for (int64_t i = 0; i < count; ++i) blocks.AppendItem({static_cast<int32_t>(i), 0, 0, 0}, i * 20 + 5);
    ASSERT_EQ(blocks.Items[count - 1].CompressedSize, count - 1);
    for (int64_t pos = 0; pos < count * 20 + 40; pos += 3) {
      int64_t expected = std::max<int64_t>(0, std::min<int64_t>(count - 1, (pos - 5) / 20));
      if (pos < 5) expected = 0;
      ASSERT_EQ(blocks.FindPosition(pos), expected) << count << " " << pos;
    }
  }
}

TEST(BlockHeadersArray, SizeFollowsThePolicyOnBothArrays) {
  TADLCompressedStreamBlockHeadersArray blocks;
  blocks.SetSize(25);
  EXPECT_EQ(blocks.AllocItemCount, 25);
  EXPECT_EQ(blocks.Positions.size(), 25u);
  blocks.SetSize(0);
  EXPECT_EQ(blocks.AllocItemCount, 0);
  EXPECT_TRUE(blocks.Items.empty() && blocks.Positions.empty());
}

}  // namespace
