// The directory of a value item page: its bytes at the end of the page
// data, and the refusal of a count of 0 or one that runs past the page.
#include "engine/storage/record/data_items_map.h"

#include <gtest/gtest.h>

#include "engine/table/page/page.h"
#include "rtl/base/little_endian.h"
#include "support/fake_page_manager.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

class DataItemsMapTest : public ::testing::Test {
protected:
  test::TFakePageManager PM{256, 21};
  TADLPage Page{&PM, nullptr};
  void SetUp() override { Page.AllocPageBuffer(); }
  void SetCount(uint16_t count) { rtl::WriteLE<uint16_t>(Page.PageData(), 235 - 2, count); }
};

TEST_F(DataItemsMapTest, EntriesEndJustBeforeTheCount) {
  WriteDataItemsMap(Page, {{4, 30}, {0, 25}, {9, 7}});
  const auto data = Page.PageData();
  EXPECT_EQ(rtl::ReadLE<uint16_t>(data, 233), 3);
  EXPECT_EQ(rtl::ReadLE<uint16_t>(data, 221), 4);  // 235 - 2 - 12
  EXPECT_EQ(rtl::ReadLE<uint16_t>(data, 223), 30);
  EXPECT_EQ(rtl::ReadLE<uint16_t>(data, 229), 9);
  const std::vector<TADLDataItem> items = ReadDataItemsMap(10537, Page);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].ItemID, 0);
  EXPECT_EQ(items[1].DataSize, 25);
  EXPECT_EQ(items[2].DataSize, 7);
}

TEST_F(DataItemsMapTest, CountsWithoutEntriesOrPastThePageAreRefused) {
  for (uint16_t count : {0, 59, 0xFFFF}) {
    SCOPED_TRACE(count);
    SetCount(count);
    EXPECT_EQ(CodeOf([&] { ReadDataItemsMap(10545, Page); }), 10545);
  }
  SetCount(58);  // 2 + 4 × 58 = 234 bytes fit in 235
  EXPECT_EQ(ReadDataItemsMap(10545, Page).size(), 58u);
}

}  // namespace
}  // namespace adl
