#include "ui/grids/sort_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_data_set.h"

namespace {

using rtl::Variant;

// Numbers order by value with NULL first, and equal values keep the order
// they were added in, ascending and descending alike.
TEST(SortKeys, PermutationIsStableBothWaysWithNullFirst) {
  rtl::testing::TMemoryDataSet ds;
  ds.FieldDefs()->Add(u"V", rtl::ftInteger);
  ds.Open();
  const std::vector<Variant> values = {Variant(int32_t{5}), Variant::Null(), Variant(int32_t{-2}),
                                       Variant(int32_t{5}), Variant::Null(), Variant(int32_t{7})};
  for (const Variant& value : values) ds.AppendRecord({value});
  ui::TSortKeys keys;
  for (ds.First(); !ds.Eof(); ds.Next()) keys.Add(ds.FieldByName(u"V"));
  keys.Add(nullptr);  // a column without its field sorts as NULL
  EXPECT_EQ(keys.StablePermutation(false), (std::vector<int>{1, 4, 6, 2, 0, 3, 5}));
  EXPECT_EQ(keys.StablePermutation(true), (std::vector<int>{5, 0, 3, 2, 1, 4, 6}));
  ds.Close();
}

// A bookmark is found by its bytes whether the hint is right, wrong or
// missing, also after more were added and after the list was moved.
TEST(SortKeys, RecordBookmarksAreFoundByTheirBytes) {
  ui::TRecordBookmarks bookmarks;
  const std::vector<rtl::TBookmark> added = {{1, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 1}, {9}};
  for (std::size_t i = 0; i < 3; ++i) bookmarks.Add(added[i]);
  EXPECT_EQ(bookmarks.Find(added[1], 1), 1);
  EXPECT_EQ(bookmarks.Find(added[1], 0), 1);
  EXPECT_EQ(bookmarks.Find(added[2], 99), 2);
  EXPECT_EQ(bookmarks.Find(added[3]), -1);
  bookmarks.Add(added[3]);
  EXPECT_EQ(bookmarks.Find(added[3]), 3);
  ui::TRecordBookmarks moved;
  moved = std::move(bookmarks);
  EXPECT_EQ(moved.Find(added[2]), 2);
  EXPECT_EQ(moved.Bookmark(3), added[3]);
  EXPECT_EQ(bookmarks.Count(), 0u);
}

}  // namespace
