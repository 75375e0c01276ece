// The directory of a value item page: its bytes at the end of the page
// data, the refusal of a count of 0 or one that runs past the page,
// finding an item's data (also going on from an earlier search of the
// page), adding an entry: its ItemID, the data bytes in use, the entries
// kept, and a delete's search and removal of one.
#include "engine/storage/record/data_items_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// Deletes take entries out wherever they are: the unused ItemID must be
// the smallest free one whatever the order, never one an entry still has.
TEST_F(DataItemsMapTest, AnAddedEntryTakesTheSmallestFreeItemID) {
  struct TCase {
    std::vector<TADLDataItem> Items;
    uint16_t Unused;
  };
  const TCase cases[] = {{{{0, 10}, {1, 20}, {2, 30}}, 3},
                         {{{3, 10}, {1, 20}, {2, 30}}, 0},
                         {{{0, 10}, {3, 20}, {1, 30}}, 2},
                         {{{1, 20}, {1, 40}}, 0},
                         {{{0, 30}, {0, 30}}, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Unused);
    WriteDataItemsMap(Page, c.Items);
    const TADLDataItemsSummary summary = SummarizeDataItemsMap(10535, Page);
    EXPECT_EQ(summary.Count, c.Items.size());
    EXPECT_EQ(summary.UsedBytes, 60);
    EXPECT_EQ(summary.UnusedItemID, c.Unused);
    AppendDataItem(Page, summary.Count, {summary.UnusedItemID, 5});
    std::vector<TADLDataItem> items = ReadDataItemsMap(10535, Page);
    ASSERT_EQ(items.size(), c.Items.size() + 1);
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
      EXPECT_EQ(items[i].ItemID, c.Items[i].ItemID);
      EXPECT_EQ(items[i].DataSize, c.Items[i].DataSize);
    }
    EXPECT_EQ(items.back().ItemID, c.Unused);
    EXPECT_EQ(items.back().DataSize, 5);
  }
  SetCount(0);
  EXPECT_EQ(CodeOf([&] { SummarizeDataItemsMap(10535, Page); }), 10535);
}

// An item's data starts after the data of the entries before it in
// directory order; the first entry of an ItemID counts, wherever the
// directory holds it; data that would run into the directory is refused.
TEST_F(DataItemsMapTest, AnItemIsFoundAfterTheDataOfTheEntriesBeforeIt) {
  struct TCase {
    std::vector<TADLDataItem> Items;
    uint16_t ItemID;
    bool Found;
    std::size_t Offset;
    uint16_t DataSize;
  };
  const TCase cases[] = {{{{0, 10}, {1, 20}, {2, 30}}, 2, true, 30, 30},
                         {{{0, 10}, {1, 20}, {2, 30}}, 0, true, 0, 10},
                         {{{0, 10}, {1, 20}, {2, 30}}, 3, false, 0, 0},
                         {{{2, 10}, {0, 20}, {1, 30}}, 1, true, 30, 30},
                         {{{2, 10}, {0, 20}, {1, 30}}, 2, true, 0, 10},
                         {{{1, 10}, {1, 20}, {2, 30}}, 1, true, 0, 10},
                         {{{0, 10}, {2, 20}, {2, 30}}, 2, true, 10, 20},
                         {{{0, 100}, {1, 100}, {2, 30}}, 2, false, 200, 30},
                         {{{0, 100}, {1, 100}, {2, 21}}, 2, true, 200, 21}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.ItemID << " of " << c.Items.size() << ", offset " << c.Offset);
    WriteDataItemsMap(Page, c.Items);
    TADLDataItemPlace place;
    EXPECT_EQ(FindDataItem(10537, Page, c.ItemID, place), c.Found);
    if (c.Found || c.Offset != 0) {
      EXPECT_EQ(place.Offset, c.Offset);
      EXPECT_EQ(place.DataSize, c.DataSize);
    }
  }
  SetCount(0);
  TADLDataItemPlace place;
  EXPECT_EQ(CodeOf([&] { FindDataItem(10537, Page, 0, place); }), 10537);
}

// A search that goes on from an earlier one of the same page finds what a
// search from the start finds, whatever the order of the two and the
// directory's: ItemIDs out of place, twice, or a later ItemID before.
TEST_F(DataItemsMapTest, ASearchGoingOnFromAnEarlierOneFindsTheSame) {
  const std::vector<std::vector<TADLDataItem>> directories = {
      {{0, 10}, {1, 20}, {2, 30}, {3, 5}, {4, 7}},
      {{0, 10}, {3, 20}, {2, 30}, {3, 5}, {4, 7}},
      {{0, 10}, {1, 20}, {1, 30}, {3, 5}, {2, 7}},
      {{4, 10}, {1, 20}, {2, 30}, {3, 5}, {0, 7}},
      {{0, 60}, {1, 60}, {2, 60}, {3, 40}, {4, 30}}};
  for (const std::vector<TADLDataItem>& items : directories) {
    WriteDataItemsMap(Page, items);
    for (uint16_t first = 0; first <= 5; ++first) {
      for (uint16_t second = 0; second <= 5; ++second) {
        SCOPED_TRACE(testing::Message() << items[1].ItemID << items[2].ItemID << ": " << first << ", " << second);
        TADLDataItemTrail trail;
        TADLDataItemPlace place, alone;
        FindDataItem(10537, Page, first, place, &trail);
        const bool found = FindDataItem(10537, Page, second, place, &trail);
        EXPECT_EQ(found, FindDataItem(10537, Page, second, alone));
        if (found) {
          EXPECT_EQ(place.Offset, alone.Offset);
          EXPECT_EQ(place.DataSize, alone.DataSize);
        }
      }
    }
  }
  // A trail from before the directory grew is not used.
  WriteDataItemsMap(Page, {{0, 10}, {1, 20}});
  TADLDataItemTrail trail;
  TADLDataItemPlace place;
  ASSERT_TRUE(FindDataItem(10537, Page, 1, place, &trail));
  WriteDataItemsMap(Page, {{0, 15}, {1, 20}, {2, 30}});
  ASSERT_TRUE(FindDataItem(10537, Page, 2, place, &trail));
  EXPECT_EQ(place.Offset, 35u);
}

// A delete finds the first entry with the ItemID and the bytes in use, and
// taking the entry out leaves every byte of the page as writing the other
// entries anew does, also the place the first entry had.
TEST_F(DataItemsMapTest, RemovingAnEntryLeavesThePageAsWritingTheOthers) {
  const std::vector<TADLDataItem> items = {{3, 30}, {0, 25}, {7, 9}, {0, 4}, {5, 11}};
  struct {
    uint16_t ItemID;
    std::size_t Index;
    std::size_t Offset;
  } const cases[] = {{3, 0, 0}, {0, 1, 30}, {7, 2, 55}, {5, 4, 68}, {8, 5, 79}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ItemID);
    std::fill(Page.PageData().begin(), Page.PageData().end(), uint8_t{0xA5});
    WriteDataItemsMap(Page, items);
    const TADLDataItemSlot slot = LocateDataItem(10546, Page, c.ItemID);
    EXPECT_EQ(slot.Count, 5);
    EXPECT_EQ(slot.Index, c.Index);
    EXPECT_EQ(slot.UsedBytes, 79u);
    if (slot.Index == slot.Count) continue;
    EXPECT_EQ(slot.Offset, c.Offset);
    EXPECT_EQ(slot.DataSize, items[c.Index].DataSize);
    std::vector<TADLDataItem> others = items;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(c.Index));
    WriteDataItemsMap(Page, others);
    const std::vector<uint8_t> expected(Page.PageData().begin(), Page.PageData().end());
    WriteDataItemsMap(Page, items);
    RemoveDataItem(Page, slot.Count, slot.Index);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Page.PageData().begin()));
  }
  SetCount(0);
  EXPECT_EQ(CodeOf([&] { LocateDataItem(10545, Page, 0); }), 10545);
}

}  // namespace
}  // namespace adl
