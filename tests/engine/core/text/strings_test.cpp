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
