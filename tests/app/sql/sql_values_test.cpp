// The value writer: what each kind of value becomes in a statement's text.
#include "app/sql/sql_values.h"

#include <gtest/gtest.h>

#include "engine/dataset/system/format_settings.h"
#include "rtl/text/code_page.h"
#include "rtl/time/date_time.h"

namespace app {
namespace {

// Restores the engine's settings after a test that changes them.
class SettingsScope {
public:
  // The initializer copies the current settings before the body replaces them, and the destructor
  // puts that copy back. Nested scopes therefore have to end in reverse order, which block scope
  // gives them.
  explicit SettingsScope(const rtl::FormatSettings& settings) : FSaved(adl::EngineFormatSettings()) {
    adl::SetEngineFormatSettings(settings);
  }
  ~SettingsScope() { adl::SetEngineFormatSettings(FSaved); }

private:
  rtl::FormatSettings FSaved;
};

TEST(SqlValues, GoldenTable) {
  SettingsScope german(rtl::FormatSettings::German());
  // The time of day is not zero, so this one instant shows both that SqlDate drops it and that
  // SqlDateTime keeps it.
  const rtl::TDateTime instant = rtl::EncodeDate(2019, 5, 8) + rtl::EncodeTime(13, 45, 30, 0);
  struct TCase {
    std::u16string Written;
    std::u16string Expected;
  };
  // Each inner quote is doubled and one pair encloses the result, so two quotes become six. The
  // last row is midnight, for which SqlDateTime writes the date alone.
  for (const TCase& c : {TCase{QuotedStr(u""), u"''"},
                         {QuotedStr(u"plain"), u"'plain'"},
                         {QuotedStr(u"O'Brien"), u"'O''Brien'"},
                         {QuotedStr(u"''"), u"''''''"},
                         {QuotedStr(u"'); DELETE FROM Knowledge; --"), u"'''); DELETE FROM Knowledge; --'"},
                         {QuotedStr(u"a\r\nb\t\"c\""), u"'a\r\nb\t\"c\"'"},
                         {QuotedStr(u"\u0151 \u65e5\u672c"), u"'\u0151 \u65e5\u672c'"},
                         {SqlBool(true), u"True"},
                         {SqlBool(false), u"False"},
                         {SqlInt(0), u"0"},
                         {SqlInt(202), u"202"},
                         {SqlInt(-1000000), u"-1000000"},
                         {SqlInt(int64_t{1} << 40), u"1099511627776"},
                         {SqlDate(instant), u"'08.05.2019'"},
                         {SqlDateTime(instant), u"'08.05.2019 13:45:30'"},
                         {SqlDateTime(rtl::EncodeDate(2019, 5, 8)), u"'08.05.2019'"}}) {
    EXPECT_EQ(c.Written, c.Expected) << rtl::WideToUtf8(c.Expected);
  }
  // Starts while the German scope is still alive, so it saves the German settings and is undone
  // first. The same instant now has the month in front.
  SettingsScope english(rtl::FormatSettings::English());
  EXPECT_EQ(SqlDateTime(instant), u"'05/08/2019 13:45:30'");
  EXPECT_EQ(SqlDate(instant), u"'05/08/2019'");
}

}  // namespace
}  // namespace app
