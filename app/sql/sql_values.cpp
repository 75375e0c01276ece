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

std::u16string LikePattern(std::u16string_view text, bool anyBefore, bool anyAfter) {
  constexpr char16_t kEscape = u'\\';
  std::u16string pattern;
  pattern.reserve(text.size() + 2);
  if (anyBefore) pattern += u'%';
  for (char16_t c : text) {
    if (c == u'%' || c == u'_' || c == kEscape) pattern += kEscape;
    pattern += c;
  }
  if (anyAfter) pattern += u'%';
  return QuotedStr(pattern) + u" ESCAPE " + QuotedStr(std::u16string_view(&kEscape, 1));
}

std::u16string SqlDate(rtl::TDateTime value) {
  return QuotedStr(rtl::DateToStr(value, adl::EngineFormatSettings()));
}

std::u16string SqlDateTime(rtl::TDateTime value) {
  return QuotedStr(rtl::DateTimeToStr(value, adl::EngineFormatSettings()));
}

}  // namespace app
