// The find-record cache: parsed Locate expressions shared by key-field list
// and counted while in use.
#include "engine/table/data/find_record_cache.h"

#include <gtest/gtest.h>

#include "engine/expr/expression/expression.h"
#include "record_table_fixture.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

class FindRecordCacheTest : public RecordTableTest {};

TEST_F(FindRecordCacheTest, ItemsAreSharedByKeyFieldsAndKeptWhileInUse) {
  TADLFindRecordCache& cache = *FTable->FindRecordCache();
  // One value for each field of the two-field list "N;G"; the single value passed for the same
  // list at the end of the test raises 30112.
  const rtl::Variant two = rtl::Variant::FromArray({int32_t{1}, int32_t{2}});
  TADLFindRecordCacheItem* first = cache.GetCacheItem(FCursor, u"N;G", two, false, false);
  // The list differs from the first only in letter case and still finds the same item. Each
  // successful call takes one use, hence the count of 2, and needs its own PutCacheItem.
  TADLFindRecordCacheItem* second = cache.GetCacheItem(FCursor, u"n;g", two, false, false);
  ASSERT_EQ(first, second);
  EXPECT_EQ(first->UseCount, 2u);
  EXPECT_FALSE(first->SearchExpression->IsEmpty());
  TADLFindRecordCacheItem* other = cache.GetCacheItem(FCursor, u"K", rtl::Variant(int32_t{5}), false, false);
  EXPECT_NE(other, first);
  cache.CheckInvariants();

  cache.PutCacheItem(other);
  cache.PutCacheItem(first);
  // Clear(false) removes items without uses: other is down to 0 and goes, while first is at 2 - 1
  // = 1 and stays.
  cache.Clear(false);
  EXPECT_EQ(cache.ItemCount(), 1);
  cache.PutCacheItem(first);
  cache.PutCacheItem(first);  // below zero: stays at 0
  // The count of first went 1, 0, 0, so it is now unused and removed.
  cache.Clear(false);
  EXPECT_EQ(cache.ItemCount(), 0);

  // A list that does not parse adds nothing.
  EXPECT_EQ(CodeOf([&] { cache.GetCacheItem(FCursor, u"N;G", rtl::Variant(int32_t{1}), false, false); }), 30112);
  EXPECT_EQ(cache.ItemCount(), 0);
  cache.CheckInvariants();
}

TEST_F(FindRecordCacheTest, LivesWithTheTablesCursors) {
  EXPECT_NE(FTable->FindRecordCache(), nullptr);
  FCursor.CloseTable();
  // The table data outlives the closed cursor, but its cache does not.
  EXPECT_EQ(FTable->FindRecordCache(), nullptr);
}

}  // namespace
}  // namespace adl::test
