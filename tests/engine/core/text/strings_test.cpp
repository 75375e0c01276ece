#include "engine/core/text/strings.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/system/constants.h"
#include "engine/core/text/wide_string_list.h"
#include "rtl/base/system.h"

namespace {

using namespace adl;

std::vector<std::u16string> Split(std::u16string_view text) {
  TADLWideStringList list;
  SplitNameList(text, list);
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  return names;
}

TEST(EngineText, SplitNameList) {
  using Names = std::vector<std::u16string>;
  EXPECT_EQ(Split(u"a; ;b"), (Names{u"a", u"", u"b"}));
  EXPECT_EQ(Split(u" a "), (Names{u" a "}));
  EXPECT_EQ(Split(u"a,"), (Names{u"a"}));
  EXPECT_EQ(Split(u""), Names{});
  EXPECT_EQ(Split(u",a"), (Names{u"a"}));
  EXPECT_EQ(Split(u";;"), Names{});
  EXPECT_EQ(Split(u" Name ; Id,Date "), (Names{u"Name", u"Id", u"Date"}));
  EXPECT_EQ(Split(u"a;\tb"), (Names{u"a", u"b"}));
}

TEST(EngineText, LengthsAndWideChars) {
  EXPECT_EQ(ADLStrLen(nullptr), 0u);
  EXPECT_EQ(ADLStrLen(""), 0u);
  EXPECT_EQ(ADLStrLen("abc"), 3u);
  EXPECT_FALSE(HasWideChars(u""));
  EXPECT_FALSE(HasWideChars(u"Stra\u00DFe \u00FF"));
  EXPECT_TRUE(HasWideChars(u"a\u0100"));
}

// A field's text ends at its first zero unit: a wide unit is zero only as
// a whole (0x0100 and 0x0001 are characters), and nothing past the limit
// is looked at, on either side of the eight units read at once.
TEST(EngineText, TerminatedTextUnitsEndAtTheFirstZeroUnit) {
  struct TCase {
    int32_t Units;  // of the 20 before the zero one; 20: none
    int32_t Limit;
    int32_t Expected;
  };
  const TCase cases[] = {{0, 20, 0},  {3, 20, 3},   {7, 20, 7},  {8, 20, 8},  {9, 20, 9},   {16, 20, 16},
                         {17, 20, 17}, {20, 20, 20}, {20, 13, 13}, {10, 9, 9}, {10, 0, 0}, {5, -1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Units << " within " << c.Limit);
    std::vector<uint8_t> narrow(24, 'a'), wide(48, 0);
    for (std::size_t i = 0; i < 24; ++i) {
      // Units with one zero byte, low or high, are not the end.
      wide[2 * i] = i % 2 == 0 ? 0x00 : 0x41;
      wide[2 * i + 1] = i % 2 == 0 ? 0x01 : 0x00;
    }
    narrow[static_cast<std::size_t>(c.Units)] = 0;
    wide[2 * static_cast<std::size_t>(c.Units)] = wide[2 * static_cast<std::size_t>(c.Units) + 1] = 0;
    EXPECT_EQ(TerminatedTextUnits(narrow.data(), c.Limit, 1), c.Expected);
    EXPECT_EQ(TerminatedTextUnits(wide.data(), c.Limit, 2), c.Expected);
  }
}

TEST(EngineText, CaseAndComparison) {
  EXPECT_EQ(ADLWideUpperCase(u"stra\u00DFe \u00e4"), u"STRA\u00DFE \u00c4");
  EXPECT_EQ(ADLWideLowerCase(u"\u00c4BC"), u"\u00e4bc");
  EXPECT_EQ(ADLWideCompareStr(u"abc", u"ABC", false), 0);
  EXPECT_NE(ADLWideCompareStr(u"abc", u"ABC", true), 0);
  EXPECT_LT(ADLWideCompareStr(u"\u00e4pfel", u"birne", false), 0);
}

TEST(EngineText, WipingFollowsEncryptionInUse) {
  std::string secret = "password";
  WipeAnsiString(secret, false);
  EXPECT_TRUE(secret.empty());

  std::u16string wide = u"password";
  EncryptionInUse = true;
  WipeWideString(wide, true);
  EncryptionInUse = false;
  EXPECT_TRUE(wide.empty());

  std::string copy = "shared";
  std::string other = copy;
  WipeAnsiString(copy, true);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(other, "shared");
}

TEST(EngineText, UniqueNamesCarryPrefixNumberAndThread) {
  const std::string prefix = "TEMPORARY_TABLE_";
  std::string name = GenerateUniqueName(prefix);
  ASSERT_EQ(name.rfind(prefix, 0), 0u);
  std::string rest = name.substr(prefix.size());
  std::size_t separator = rest.find('_');
  ASSERT_NE(separator, std::string::npos);
  std::size_t digits = 0;
  int32_t number = std::stoi(rest.substr(0, separator), &digits);
  EXPECT_EQ(digits, separator);
  EXPECT_EQ(std::to_string(number), rest.substr(0, separator));
  EXPECT_EQ(rest.substr(separator + 1), std::to_string(rtl::GetCurrentThreadId()));
  EXPECT_NE(GenerateUniqueName("T_"), GenerateUniqueName("T_"));
}

}  // namespace
