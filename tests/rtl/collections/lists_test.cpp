/*
 * Covers the pointer list and the growing bit set. The list keeps insertion order through moves
 * and swaps and raises on a bad index, and the bit set grows on writes but raises on reads past
 * its size.
 */
#include "rtl/collections/lists.h"

#include <gtest/gtest.h>

#include "rtl/collections/bits.h"

namespace {

TEST(List, KeepsOrderAndChecksIndexes) {
  int a = 1, b = 2, c = 3;
  rtl::TList<int> list;
  EXPECT_EQ(list.Add(&a), 0);
  list.Add(&c);
  list.Insert(1, &b);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], &b);
  list.Move(0, 2);  // b c a
  EXPECT_EQ(list.First(), &b);
  EXPECT_EQ(list.Last(), &a);
  list.Exchange(0, 1);  // c b a
  EXPECT_EQ(list.IndexOf(&c), 0);
  EXPECT_EQ(list.Remove(&b), 1);
  EXPECT_EQ(list.Remove(&b), -1);
  int sum = 0;
  for (int* p : list) sum += *p;
  // Only c and a are left, so the sum is 3 + 1.
  EXPECT_EQ(sum, 4);
  try {
    list.Items(2);
    FAIL();
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (2)");
  }
  EXPECT_THROW(list.Delete(-1), rtl::EListError);
  EXPECT_THROW(list.Insert(3, &a), rtl::EListError);
  list.Clear();
  EXPECT_THROW(list.First(), rtl::EListError);
}

TEST(Bits, GrowOnSetAndFindTheLowestClearBit) {
  rtl::TBits bits;
  EXPECT_EQ(bits.OpenBit(), 0);
  bits.SetBits(70, true);
  EXPECT_EQ(bits.Size(), 71);
  EXPECT_TRUE(bits.Bits(70));
  EXPECT_FALSE(bits.Bits(69));
  // Size is 71, so bit 70 is the last readable one; reading does not grow the set as SetBits does.
  EXPECT_THROW(bits.Bits(71), rtl::EBitsError);
  EXPECT_THROW(bits.SetBits(-1, true), rtl::EBitsError);
  // Bit 70 is already set, so this fills the remaining gap below it.
  for (int i = 0; i < 70; ++i) bits.SetBits(i, true);
  EXPECT_EQ(bits.OpenBit(), 71) << "all set: the size";
  bits.SetBits(64, false);
  EXPECT_EQ(bits.OpenBit(), 64);
  // Shrinking drops bits; growing again brings them back clear.
  bits.SetSize(3);
  bits.SetSize(80);
  EXPECT_TRUE(bits.Bits(2));
  EXPECT_FALSE(bits.Bits(3));
  EXPECT_FALSE(bits.Bits(70));
  EXPECT_EQ(bits.OpenBit(), 3);
}

}  // namespace
