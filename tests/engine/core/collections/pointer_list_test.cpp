#include "engine/core/collections/pointer_list.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

namespace {

using namespace adl;
using test::CodeOf;

TEST(PointerList, CapacityGrowsByTheDoublingStep) {
  TADLList list(100, 10, 100);
  EXPECT_EQ(list.Capacity(), 100);
  EXPECT_EQ(list.AllocBy(), 20);
  int items[101];
  for (int i = 0; i < 100; ++i) list.Add(&items[i]);
  EXPECT_EQ(list.Capacity(), 100);
  list.Add(&items[100]);
  EXPECT_EQ(list.Capacity(), 140);
  EXPECT_EQ(list.GetItem(100), &items[100]);
}

TEST(PointerList, DeleteShrinksByTheReleaseStep) {
  TADLList list(0, 10, 100);
  int items[50];
  for (int& item : items) list.Add(&item);
  EXPECT_EQ(list.Capacity(), 60);  // 20, then 40 more
  list.Delete(0);
  EXPECT_EQ(list.Capacity(), 50);
  EXPECT_EQ(list.GetItem(0), &items[1]);
  list.Remove(&items[49]);
  EXPECT_EQ(list.Count(), 48);
  EXPECT_EQ(list.Capacity(), 50);
  EXPECT_EQ(list.IndexOf(&items[49]), -1);
  EXPECT_EQ(list.IndexOf(&items[2]), 1);

  TADLList single(0, 10, 100);
  single.Add(&items[0]);
  single.Delete(0);
  EXPECT_EQ(single.Count(), 0);
  EXPECT_EQ(single.Capacity(), 0);
}

TEST(PointerList, CountAndIndexErrors) {
  TADLList list(0, 10, 100);
  list.SetCount(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(2), nullptr);
  int item = 0;
  list.SetItem(1, &item);
  EXPECT_EQ(list.GetItem(1), &item);
  EXPECT_EQ(CodeOf([&] { list.GetItem(3); }), 11611);
  EXPECT_EQ(CodeOf([&] { list.SetItem(-1, nullptr); }), 11610);
  EXPECT_EQ(CodeOf([&] { list.Delete(3); }), 11612);
  EXPECT_EQ(CodeOf([&] { list.SetCapacity(-1); }), 11613);
  EXPECT_EQ(CodeOf([&] { list.SetCapacity(2); }), 11613);  // below the count
  try {
    list.GetItem(5);
  } catch (const EADLException& e) {
    EXPECT_EQ(e.Message(), u"Invalid index 5, count = 3 - Native error: 11611");
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

}  // namespace
