#include "app/support/common/record_keys.h"

#include <cmath>
#include <thread>

#include "app/support/messages/message_boxes.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/float_text.h"
#include "rtl/text/format_settings.h"
#include "rtl/time/date_time.h"

namespace app::support {
namespace {

int64_t ClockMilliseconds() { return std::llround(rtl::Now() * rtl::MSecsPerDay); }

// The day count of a millisecond, composed as the clock composes its dates.
rtl::TDateTime DayCount(int64_t milliseconds) {
  const int64_t day = milliseconds / rtl::MSecsPerDay;
  return static_cast<double>(day) +
         static_cast<double>(milliseconds % rtl::MSecsPerDay) / static_cast<double>(rtl::MSecsPerDay);
}

}  // namespace

std::u16string TRecordKeys::NewKey(std::u16string_view prefix) {
  int64_t now = ClockMilliseconds();
  while (now == FLast) {
    std::this_thread::yield();
    now = ClockMilliseconds();
  }
  if (now < FLast) now = FLast + 1;
  std::u16string digits;
  for (char16_t c : rtl::FloatToStr(DayCount(now), rtl::FormatSettings::English())) {
    if (c != u'.' && c != u',' && c != u'/' && c != u':' && c != u' ') digits += c;
  }
  if (digits.size() > 15) digits.resize(15);
  FLast = now;
  return std::u16string(prefix.substr(0, 3)) + u"_" + digits;
}

std::u16string cf_GetNewKey(const std::u16string& prefix) {
  // The application makes its keys on the user-interface thread only.
  static TRecordKeys keys;
  try {
    return keys.NewKey(prefix);
  } catch (const rtl::Exception& e) {
    MsgErrorFunc(u"cf_GetNewKey", u"Es ist ein Fehler aufgetreten:\r\n" + e.Message(), 0);
    return {};
  }
}

}  // namespace app::support
