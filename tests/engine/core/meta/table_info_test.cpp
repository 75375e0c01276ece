/*
 * Checks the in-place sort of table entries by name, over a whole array, an inner range and a
 * single entry. The helpers build entries that differ only in their names and reduce results to
 * name lists for comparison.
 */
#include "engine/core/meta/table_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rtl/base/system.h"

namespace {

using namespace adl;

std::vector<std::u16string> Names(const TADLTableInfoArray& items) {
  std::vector<std::u16string> names;
  for (const TADLTableInfo& item : items) names.push_back(item.TableName);
  return names;
}

TADLTableInfoArray Tables(std::initializer_list<const char16_t*> names) {
  TADLTableInfoArray items;
  for (const char16_t* name : names) items.push_back({name, u"", {}, 0});
  return items;
}

TEST(QuickSortTableInfoArray, SortsByNameIgnoringCase) {
  TADLTableInfoArray items = Tables({u"Knowledge", u"category", u"Options", u"\u00c4nderungen", u"Suchbegriffe",
                                     u"ACTIONS", u"documents"});
  // Both bounds are inclusive, hence the minus one.
  QuickSortTableInfoArray(items, 0, static_cast<int32_t>(items.size()) - 1);
  // The umlaut sorts among the A names, which a comparison of character codes would not do.
  EXPECT_EQ(Names(items), (std::vector<std::u16string>{u"ACTIONS", u"\u00c4nderungen", u"category", u"documents",
                                                       u"Knowledge", u"Options", u"Suchbegriffe"}));
}

TEST(QuickSortTableInfoArray, ManyNamesWithRepeatsAndPartialRanges) {
  // A fixed seed repeats the same names on each run.
  rtl::RandSeed(7);
  TADLTableInfoArray items;
  for (int i = 0; i < 300; ++i) items.push_back({u"T" + std::u16string(1, u'a' + rtl::Random(26)), u"", {}, 0});
  TADLTableInfoArray untouched = items;
  QuickSortTableInfoArray(items, 10, 289);
  EXPECT_EQ(Names(TADLTableInfoArray(items.begin(), items.begin() + 10)),
            Names(TADLTableInfoArray(untouched.begin(), untouched.begin() + 10)));
  // Plain comparison suffices here, since each name is "T" and one lowercase letter.
  EXPECT_TRUE(std::is_sorted(items.begin() + 10, items.begin() + 290,
                             [](const auto& a, const auto& b) { return a.TableName < b.TableName; }));

  TADLTableInfoArray one = Tables({u"Only"});
  QuickSortTableInfoArray(one, 0, 0);
  EXPECT_EQ(Names(one), std::vector<std::u16string>{u"Only"});
}

}  // namespace
