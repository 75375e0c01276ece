#include "app/sql/sql_values.h"

#include "engine/dataset/system/format_settings.h"
#include "rtl/text/number_text.h"
#include "rtl/time/date_time_text.h"

namespace app {

std::u16string QuotedStr(std::u16string_view value) {
  std::u16string quoted;
  quoted.reserve(value.size() + 2);
  quoted += u'\'';
  for (char16_t c : value) {
    quoted += c;
    if (c == u'\'') quoted += u'\'';
  }
  quoted += u'\'';
  return quoted;
}

std::u16string SqlBool(bool value) { return value ? u"True" : u"False"; }

std::u16string SqlInt(int64_t value) { return rtl::IntToStr(value); }

std::u16string SqlDate(rtl::TDateTime value) {
  return QuotedStr(rtl::DateToStr(value, adl::EngineFormatSettings()));
}

std::u16string SqlDateTime(rtl::TDateTime value) {
  return QuotedStr(rtl::DateTimeToStr(value, adl::EngineFormatSettings()));
}

}  // namespace app
