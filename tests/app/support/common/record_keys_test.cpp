#include "app/support/common/record_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/base/system.h"
#include "support/fake_now.h"
#include "support/scripted_dialogs.h"

namespace {

using app::support::TRecordKeys;

rtl::TDateTime At(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec) {
  return rtl::EncodeDate(2019, 5, 8) + rtl::EncodeTime(hour, minute, second, msec);
}

TEST(RecordKeys, TheDigitsAreTheDayCountWithoutItsSeparator) {
  const struct {
    rtl::TDateTime Now;
    std::u16string Prefix;
    std::u16string Key;
  } kCases[] = {
      {At(13, 45, 30, 123), u"KL", u"KL_435935732653125"},
      {At(12, 0, 0, 0), u"KL", u"KL_435935"},
      {At(0, 0, 0, 0), u"CA", u"CA_43593"},
      {At(23, 59, 59, 999), u"NT", u"NT_435939999999884"},  // 15 significant digits
      {At(6, 0, 0, 0), u"SUBX", u"SUB_4359325"},
  };
  for (const auto& c : kCases) {
    adl::test::TFakeNow clock(c.Now);
    TRecordKeys keys;
    EXPECT_EQ(keys.NewKey(c.Prefix), c.Key);
  }
}

TEST(RecordKeys, KeysStrictlyIncreaseWhateverTheClockDoes) {
  adl::test::TFakeNow clock(At(13, 45, 30, 123));
  TRecordKeys keys;
  EXPECT_EQ(keys.NewKey(u"KL"), u"KL_435935732653125");

  // A clock that has not moved on is read until the next millisecond.
  clock.Step = 0.3;
  clock.Reads = 0;
  EXPECT_EQ(keys.NewKey(u"KL"), u"KL_435935732653241");
  EXPECT_EQ(clock.Reads, 3);  // .123 and .1233 are the last key's millisecond

  // A clock put back goes on after the last key without waiting.
  clock.Step = 0;
  clock.Set(At(12, 45, 30, 123));
  EXPECT_EQ(keys.NewKey(u"KL"), u"KL_435935732653356");
}

TEST(RecordKeys, AThousandKeysInATightLoopAreAllDifferentAndAscending) {
  // A quarter of a millisecond passes between two reads of the clock.
  adl::test::TFakeNow clock(At(9, 0, 0, 0), 0.25);
  std::vector<std::u16string> made;
  for (int i = 0; i < 1000; ++i) made.push_back(app::support::cf_GetNewKey(u"DO"));
  for (std::size_t i = 1; i < made.size(); ++i) ASSERT_LT(made[i - 1], made[i]) << i;
  EXPECT_EQ(made[0].substr(0, 3), u"DO_");
}

TEST(RecordKeys, AFailingClockIsReportedAndGivesTheEmptyKey) {
  ui::test::ScriptedDialogs dialogs;
  rtl::SetNowSource([]() -> double { throw rtl::EConvertError(u"clock broken"); });
  const std::u16string key = app::support::cf_GetNewKey(u"KL");
  rtl::SetNowSource(nullptr);
  EXPECT_EQ(key, u"");
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text, u"Funktion: cf_GetNewKey\r\nEs ist ein Fehler aufgetreten:\r\nclock broken");
}

}  // namespace
