// TADLPageNumberSet: the numbers a modification took, found by search
// whatever order they came in.
#include "engine/table/cache/page_number_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/table/page/page_arrays.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

std::vector<int32_t> Items(const TADLPageArray& pages) {
  std::vector<int32_t> items;
  for (int32_t i = 0; i < pages.Count(); ++i) items.push_back(pages.GetItem(i));
  return items;
}

TEST(PageNumberSetTest, NumbersInAnyOrderAreFoundAndReturnedAscending) {
  TADLPageNumberSet set;
  // Ascending runs as the store hands them out, and lower numbers it found
  // free later.
  for (int32_t pageNo : {10, 11, 12, 3, 40, 4, 0}) set.Insert(pageNo);
  set.CheckInvariants();
  for (int32_t pageNo : {0, 3, 4, 10, 11, 12, 40}) EXPECT_TRUE(set.Contains(pageNo)) << pageNo;
  for (int32_t pageNo : {-1, 1, 5, 13, 39, 41}) EXPECT_FALSE(set.Contains(pageNo)) << pageNo;

  EXPECT_EQ(CodeOf([&] { set.Insert(11); }), 11812);
  set.Insert(11, true);
  set.Delete(11);
  set.Delete(7);  // not listed: nothing happens
  EXPECT_FALSE(set.Contains(11));
  EXPECT_EQ(set.Count(), 6);
  set.CheckInvariants();

  TADLPageArray pages;
  pages.Insert(99);
  set.AppendTo(pages);
  EXPECT_EQ(Items(pages), (std::vector<int32_t>{99, 0, 3, 4, 10, 12, 40}));
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
}

}  // namespace
}  // namespace adl
